/*
 * Converts the resource list between JSON text and AssetBundleVersion. Parse hands a ListReader to
 * nlohmann's SAX parser, which calls it for keys, values and brackets; the reader tracks its place
 * with a context, the last key and a skip depth, and writes values straight into the record being
 * built. A handler that returns false ends the parse, and the first failure text is what Parse
 * reports. Required members are checked when an entry closes, so their order in the text does not
 * matter. ToJson goes the other way through an ordinary JSON document.
 */
#include "framework/core/update/asset_bundle_version.h"

#include <nlohmann/json.hpp>

namespace framework {

namespace {

using json = nlohmann::json;

// Reads the list straight from the parser's events into the records: a list of 20 000 entries is
// read at about the cost of parsing it, with no document in between.
class ListReader {
 public:
  explicit ListReader(AssetBundleVersion& out) : out_(out) {}

  const std::string& error() const { return error_; }
  bool sawItems() const { return sawItems_; }

  bool null() { return Scalar(Kind::Other); }
  bool boolean(bool) { return Scalar(Kind::Other); }
  bool number_integer(json::number_integer_t v) { return Integer(v); }
  // The parser reports non-negative integers here and negative ones through number_integer; both
  // meet in Integer. A value above INT64_MAX does not fit the records, so a "size" of
  // 9223372036854775808 is refused as a wrong type, while the same number under an unknown member
  // is skipped.
  bool number_unsigned(json::number_unsigned_t v) {
    return v > static_cast<json::number_unsigned_t>(INT64_MAX) ? Scalar(Kind::Other)
                                                               : Integer(static_cast<int64_t>(v));
  }
  bool number_float(json::number_float_t, const std::string&) { return Scalar(Kind::Other); }
  bool binary(json::binary_t&) { return Scalar(Kind::Other); }
  bool string(std::string& s) {
    if (skip_ > 0) return true;
    switch (ctx_) {
      case Ctx::Root:
        if (field_ == Field::VersionNubmer) out_.VersionNubmer = std::move(s);
        return Done(field_ != Field::Items, "\"AssetBundleVersionItems\" is not a list");
      case Ctx::Item:
        switch (field_) {
          case Field::ItemName: item().ItemName = std::move(s); have_ |= kName; return true;
          case Field::MD5: item().MD5 = std::move(s); have_ |= kMd5; return true;
          case Field::SHA256: item().SHA256 = std::move(s); return true;
          case Field::Skip: return true;
          default: return Fail("entry member \"" + key_ + "\" has the wrong type");
        }
      case Ctx::Assets: item().AssetsList.push_back(std::move(s)); return true;
      default: return Fail("unexpected text");
    }
  }
  bool start_object(std::size_t) {
    // skip_ counts the open brackets of a member being ignored, and every handler returns early
    // while it is above zero. For an unknown member {"a":[1]} it goes 1, 2, 1, 0, after which the
    // context is the one that was left.
    if (skip_ > 0) return ++skip_, true;
    switch (ctx_) {
      case Ctx::Start: ctx_ = Ctx::Root; return true;
      case Ctx::Items:
        // The entry is added before its members are known, because item() writes to the last
        // element. A later failure makes Parse drop the whole list, so a half-filled entry does
        // not reach the caller.
        out_.AssetBundleVersionItems.emplace_back();
        have_ = 0;
        ctx_ = Ctx::Item;
        field_ = Field::None;
        return true;
      case Ctx::Root:
        if (field_ != Field::Items) return skip_ = 1, true;
        return Fail("\"AssetBundleVersionItems\" is not a list");
      case Ctx::Item:
        if (field_ == Field::Skip) return skip_ = 1, true;
        return Fail("entry member \"" + key_ + "\" has the wrong type");
      default: return Fail("unexpected object");
    }
  }
  bool end_object() {
    if (skip_ > 0) return --skip_, true;
    if (ctx_ == Ctx::Item) {
      // have_ collects one bit per required member: name and MD5 alone give 3, which lacks kType
      // (4), so the entry is refused. A present but empty string still sets its bit.
      if ((have_ & kName) == 0) return Fail("an entry has no \"ItemName\"");
      if ((have_ & kMd5) == 0) return Fail("entry " + item().ItemName + " has no \"MD5\"");
      if ((have_ & kType) == 0) return Fail("entry " + item().ItemName + " has no \"AssetPathType\"");
      ctx_ = Ctx::Items;
      return true;
    }
    ctx_ = Ctx::Finished;  // the root
    return true;
  }
  bool key(std::string& k) {
    if (skip_ > 0) return true;
    key_ = k;
    if (ctx_ == Ctx::Root) {
      field_ = k == "AssetBundleVersionItems" ? Field::Items
               : k == "Count"                 ? Field::Count
               : k == "VersionNubmer"         ? Field::VersionNubmer
                                              : Field::Skip;
    } else {
      field_ = k == "ItemName"        ? Field::ItemName
               : k == "MD5"           ? Field::MD5
               : k == "SHA256"        ? Field::SHA256
               : k == "AssetPathType" ? Field::Type
               : k == "size"          ? Field::Size
               : k == "AssetsList"    ? Field::Assets
                                      : Field::Skip;
    }
    return true;
  }
  bool start_array(std::size_t) {
    if (skip_ > 0) return ++skip_, true;
    if (ctx_ == Ctx::Root && field_ == Field::Items) {
      // A second list would append its entries to those of the first, so it is refused.
      if (sawItems_) return Fail("\"AssetBundleVersionItems\" appears twice");
      sawItems_ = true;
      ctx_ = Ctx::Items;
      return true;
    }
    if (ctx_ == Ctx::Item && field_ == Field::Assets) {
      // When an entry repeats "AssetsList", the last one wins, as with its other members.
      item().AssetsList.clear();
      ctx_ = Ctx::Assets;
      return true;
    }
    if ((ctx_ == Ctx::Root && field_ != Field::Items) || (ctx_ == Ctx::Item && field_ == Field::Skip))
      return skip_ = 1, true;
    return Fail(ctx_ == Ctx::Start ? "not a JSON object" : "unexpected list at \"" + key_ + "\"");
  }
  bool end_array() {
    if (skip_ > 0) return --skip_, true;
    // Only the entry list and an entry's "AssetsList" get here, since other accepted arrays are
    // counted by skip_.
    ctx_ = ctx_ == Ctx::Assets ? Ctx::Item : Ctx::Root;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    return Fail("not JSON at byte " + std::to_string(position) + ": " + e.what());
  }

 private:
  enum class Ctx { Start, Root, Items, Item, Assets, Finished };
  enum class Field { None, Count, VersionNubmer, Items, ItemName, MD5, SHA256, Type, Size, Assets, Skip };
  enum class Kind { Other };
  static constexpr unsigned kName = 1, kMd5 = 2, kType = 4;

  AssetBundleVersionItem& item() { return out_.AssetBundleVersionItems.back(); }

  bool Integer(int64_t v) {
    if (skip_ > 0) return true;
    if (ctx_ == Ctx::Root) {
      if (field_ == Field::Count) out_.Count = v;
      return Done(field_ != Field::Items, "\"AssetBundleVersionItems\" is not a list");
    }
    if (ctx_ != Ctx::Item) return Fail("unexpected number");
    switch (field_) {
      case Field::Type: item().AssetPathType = static_cast<AssetPathType>(v); have_ |= kType; return true;
      case Field::Size:
        if (v < 0) return Fail("entry " + item().ItemName + " has a negative size");
        item().size = v;
        return true;
      case Field::Skip: return true;
      default: return Fail("entry member \"" + key_ + "\" has the wrong type");
    }
  }
  // Takes the values no known entry member accepts: null, booleans, fractions and oversized
  // integers. A null "SHA256" therefore fails the list; the member has to be absent or text. At
  // the root only the list itself is strict, so a null "Count" passes.
  bool Scalar(Kind) {
    if (skip_ > 0) return true;
    if (ctx_ == Ctx::Root) return Done(field_ != Field::Items, "\"AssetBundleVersionItems\" is not a list");
    if (ctx_ == Ctx::Item && field_ == Field::Skip) return true;
    if (ctx_ == Ctx::Item) return Fail("entry member \"" + key_ + "\" has the wrong type");
    return Fail(ctx_ == Ctx::Start ? "not a JSON object" : "unexpected value");
  }
  bool Done(bool ok, const char* why) { return ok ? true : Fail(why); }
  bool Fail(std::string why) {
    // Keeps the first reason, the one nearest the cause.
    if (error_.empty()) error_ = std::move(why);
    return false;
  }

  AssetBundleVersion& out_;
  std::string error_;
  std::string key_;
  Ctx ctx_ = Ctx::Start;
  Field field_ = Field::None;
  int skip_ = 0;
  unsigned have_ = 0;
  bool sawItems_ = false;
};

}  // namespace

std::optional<AssetBundleVersion> AssetBundleVersion::Parse(std::string_view text, std::string* error) {
  AssetBundleVersion list;
  ListReader reader(list);
  const bool ok = json::sax_parse(text.begin(), text.end(), &reader);
  std::string why = reader.error();
  // An empty array counts as a list, so a document with no entries parses; {"Count":1} parses as
  // JSON but is refused here.
  if (ok && !reader.sawItems()) why = "no \"AssetBundleVersionItems\" list";
  if (!ok || !why.empty()) {
    if (error) *error = why.empty() ? "not a resource list" : why;
    return std::nullopt;
  }
  return list;
}

std::string AssetBundleVersion::ToJson() const {
  json items = json::array();
  for (const auto& item : AssetBundleVersionItems) {
    json entry = {{"ItemName", item.ItemName},
                  {"MD5", item.MD5},
                  {"AssetPathType", static_cast<int>(item.AssetPathType)},
                  {"size", item.size},
                  {"AssetsList", item.AssetsList}};
    // Left out when empty, so that reading the text back gives the same empty field.
    if (!item.SHA256.empty()) entry["SHA256"] = item.SHA256;
    items.push_back(std::move(entry));
  }
  return json{{"Count", Count}, {"VersionNubmer", VersionNubmer}, {"AssetBundleVersionItems", std::move(items)}}.dump();
}

}  // namespace framework
