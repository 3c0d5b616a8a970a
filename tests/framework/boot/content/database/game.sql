CREATE TABLE court (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
INSERT INTO court (id, name) VALUES (1, 'clay');
