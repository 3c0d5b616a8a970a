-- The published game database: tables the logic module reads through framework.database.
-- Texts are per language code ("zh_cn", "en_us"). A literal backslash followed by n in a text is a
-- line break when read.

-- Tips shown on the loading page's tip line, in id order.
CREATE TABLE tips (
  id   INTEGER PRIMARY KEY,
  lang TEXT NOT NULL,
  text TEXT NOT NULL
);

INSERT INTO tips (id, lang, text) VALUES
  (1,  'zh_cn', '点击屏幕左半边或右半边击球，决定球飞向球场的哪一侧。'),
  (2,  'zh_cn', '力量条接近满格时击球，可以获得钻石。'),
  (3,  'zh_cn', '先得 3 分的一方赢得比赛，连胜三场即可夺得锦标赛冠军。'),
  (4,  'zh_cn', '夺冠后进入奖励回合：对手每接到一个球，你就得到一颗钻石。'),
  (5,  'zh_cn', '捡到道具球后，下一球会燃起火焰，对手无法回击。'),
  (6,  'zh_cn', '必杀力量条超过一半时出手，对手接不住这一球。'),
  (7,  'zh_cn', '在角色商店用钻石解锁新角色，每个角色都有自己的服装。'),
  (101, 'en_us', 'Press on the left or right half of the screen to choose where the ball goes.'),
  (102, 'en_us', 'Hit with a nearly full power bar to earn diamonds.'),
  (103, 'en_us', 'First to 3 points wins the match. Win three in a row to take the tournament.'),
  (104, 'en_us', 'After a tournament win, every ball the opponent reaches in the bonus round pays a diamond.'),
  (105, 'en_us', 'Collect a power-up and your next ball is on fire: the opponent cannot return it.'),
  (106, 'en_us', 'Fill the kill bar past halfway and the opponent cannot return your shot.'),
  (107, 'en_us', 'Spend diamonds in the character shop to unlock new players, each with an outfit of their own.');

-- Praise texts after a bar shot: band 0 is the lowest; a band is used for bar values above its
-- min_fill (exclusive) up to the next band's. Two wordings per band and language.
CREATE TABLE praise (
  id       INTEGER PRIMARY KEY,
  lang     TEXT NOT NULL,
  band     INTEGER NOT NULL,
  min_fill REAL NOT NULL,
  text     TEXT NOT NULL
);

INSERT INTO praise (id, lang, band, min_fill, text) VALUES
  (1,   'zh_cn', 0, 0.0,  '不错'),
  (2,   'zh_cn', 0, 0.0,  '好球'),
  (3,   'zh_cn', 1, 0.5,  '漂亮！'),
  (4,   'zh_cn', 1, 0.5,  '打得好！'),
  (5,   'zh_cn', 2, 0.8,  '精彩！'),
  (6,   'zh_cn', 2, 0.8,  '绝妙！'),
  (7,   'zh_cn', 3, 0.95, '完美！'),
  (8,   'zh_cn', 3, 0.95, '势不可挡！'),
  (101, 'en_us', 0, 0.0,  'Nice'),
  (102, 'en_us', 0, 0.0,  'Good'),
  (103, 'en_us', 1, 0.5,  'Great!'),
  (104, 'en_us', 1, 0.5,  'Well played!'),
  (105, 'en_us', 2, 0.8,  'Excellent!'),
  (106, 'en_us', 2, 0.8,  'Superb!'),
  (107, 'en_us', 3, 0.95, 'PERFECT!'),
  (108, 'en_us', 3, 0.95, 'Unstoppable!');

CREATE INDEX tips_by_lang ON tips (lang, id);
CREATE INDEX praise_by_lang ON praise (lang, band, id);
