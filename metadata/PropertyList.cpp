/*
 * Decodes property lists, binary or XML, into one tree of PropertyList values, and looks up or
 * prints such trees. decodePropertyList picks the reader from the first bytes. The binary reader
 * takes the trailer's sizes first, then follows object references from the top object through the
 * offset table; the XML reader walks a token stream. Both recurse per nesting level, and a failure
 * in a nested value fails the whole decode, so a caller gets a complete tree or nothing.
 */
#include "metadata/PropertyList.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QXmlStreamReader>

#include <cstring>

#include "metadata/MetadataValue.h"
#include "model/Text.h"

namespace kel {

namespace {

// Bounds the recursion of both readers, and so their use of the stack. The top value has depth 0;
// a value at depth 257 fails the decode.
constexpr int kMaxDepth = 256;
// What a binary list may unfold into (shared objects are copied per use).
constexpr uint64_t kMaxDecodedValues = 1'000'000;
// 64 MiB, charged per use: a 1 MiB string referred to from 65 places exceeds it, though the file
// holds it once.
constexpr uint64_t kMaxDecodedBytes = uint64_t{64} << 20;

// ---- Binary form ---------------------------------------------------------

class BinaryReader {
  public:
    // Keeps only a view, so the caller's bytes must outlive the reader.
    explicit BinaryReader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<PropertyList> decode() {
        // An 8-byte header and a 32-byte trailer are the least a list can have; checking this
        // first keeps the trailer's substr in range.
        if (bytes_.size() < 8 + 32 || bytes_.substr(0, 6) != "bplist") return std::nullopt;
        std::string_view trailer = bytes_.substr(bytes_.size() - 32);
        offsetSize_ = static_cast<uint8_t>(trailer[6]);
        refSize_ = static_cast<uint8_t>(trailer[7]);
        uint64_t count = bigEndian(trailer.substr(8, 8));
        uint64_t top = bigEndian(trailer.substr(16, 8));
        tableOffset_ = bigEndian(trailer.substr(24, 8));
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return std::nullopt;
        uint64_t end = bytes_.size() - 32;
        // The order matters: tableOffset_ must be known not to pass `end` before it is subtracted.
        // Dividing the room left avoids a product that could wrap: 10 bytes of table with 2-byte
        // entries allow at most 5 objects.
        if (tableOffset_ < 8 || tableOffset_ > end || count == 0 ||
            count > (end - tableOffset_) / offsetSize_)
            return std::nullopt;
        objectCount_ = count;
        if (top >= count) return std::nullopt;
        // Sized only now, when count is known to be no larger than the file, so a false count
        // can't ask for a huge allocation.
        onPath_.assign(count, false);
        return object(top, 0);
    }

  private:
    // Holds at most 8 bytes; with more, the first ones would be shifted out. The bytes 01 02 give
    // 258.
    static uint64_t bigEndian(std::string_view b) {
        uint64_t v = 0;
        for (char c : b) v = (v << 8) | static_cast<uint8_t>(c);
        return v;
    }

    std::optional<uint64_t> offsetOf(uint64_t ref) const {
        if (ref >= objectCount_) return std::nullopt;
        // Can't overflow or leave the file: decode() checked that the whole table fits before the
        // trailer.
        uint64_t at = tableOffset_ + ref * offsetSize_;
        uint64_t offset = bigEndian(bytes_.substr(at, offsetSize_));
        // Objects lie between the 8-byte header and the offset table; an offset elsewhere is
        // refused.
        if (offset < 8 || offset >= tableOffset_) return std::nullopt;
        return offset;
    }

    // Bytes [at, at+n) if they lie before the offset table.
    std::optional<std::string_view> slice(uint64_t at, uint64_t n) const {
        // Compares n with the room left, since at + n could wrap for a huge n. With the table at
        // 100 and `at` 90, n may be up to 10.
        if (at > tableOffset_ || n > tableOffset_ - at) return std::nullopt;
        return bytes_.substr(at, n);
    }

    // A length that follows a marker: the low nibble, or an integer object.
    std::optional<uint64_t> length(uint8_t marker, uint64_t& at) const {
        // Marker 0x53 means 3 and leaves `at` alone. A nibble of 15 means an integer object
        // follows: after 0x5F, the bytes 10 14 give length 20 and move `at` 2 bytes on, to the
        // first byte of the content.
        uint64_t n = marker & 0x0F;
        if (n != 0x0F) return n;
        auto head = slice(at, 1);
        if (!head || (static_cast<uint8_t>((*head)[0]) & 0xF0) != 0x10) return std::nullopt;
        uint64_t size = uint64_t{1} << (static_cast<uint8_t>((*head)[0]) & 0x0F);
        if (size > 8) return std::nullopt;
        auto body = slice(at + 1, size);
        if (!body) return std::nullopt;
        at += 1 + size;
        return bigEndian(*body);
    }

    // Counts `n` bytes of text or data against the budget of the whole tree.
    bool spend(uint64_t n) {
        // Callers slice first, so n is never more than the file holds and the sum can't wrap
        // before the limit stops the decode.
        decodedBytes_ += n;
        return decodedBytes_ <= kMaxDecodedBytes;
    }

    std::optional<PropertyList> object(uint64_t ref, int depth) {
        // A reference comes from the file: range-checked before it indexes.
        if (depth > kMaxDepth || ref >= objectCount_ || onPath_[ref]) return std::nullopt;
        // Counts uses, not distinct objects. Seven nested arrays, each with ten references to the
        // next and the last with ten to one number, would unfold into more than ten million values
        // from eight objects.
        if (++decodedValues_ > kMaxDecodedValues) return std::nullopt;
        auto offset = offsetOf(ref);
        if (!offset) return std::nullopt;
        // Marked only while its contents are being decoded: a container that reaches itself is
        // refused, while two siblings may share one object because the mark is cleared in between.
        onPath_[ref] = true;
        auto result = objectAt(*offset, depth);
        onPath_[ref] = false;
        return result;
    }

    // The marker's high nibble gives the kind of object, the low one its size or count. `at` then
    // stands on the byte after the marker.
    std::optional<PropertyList> objectAt(uint64_t at, int depth) {
        auto head = slice(at, 1);
        if (!head) return std::nullopt;
        uint8_t marker = static_cast<uint8_t>((*head)[0]);
        ++at;
        switch (marker >> 4) {
            case 0x0:
                // Only the two booleans are taken from this group; a null object fails the decode.
                if (marker == 0x08) return PropertyList{false};
                if (marker == 0x09) return PropertyList{true};
                return std::nullopt;
            case 0x1: {
                // The nibble is a power of two: 0x12 announces 4 bytes.
                uint64_t size = uint64_t{1} << (marker & 0x0F);
                auto body = slice(at, size);
                if (!body || size > 16) return std::nullopt;
                // 16-byte integers hold their value in the low 8 bytes.
                std::string_view low = size == 16 ? body->substr(8) : *body;
                // Shorter integers are filled up with zeros, so one byte FF is 255, while eight
                // bytes FF become -1.
                uint64_t raw = bigEndian(low);
                int64_t value =
                    size == 8 || size == 16 ? static_cast<int64_t>(raw) : static_cast<int64_t>(raw);
                return PropertyList{value};
            }
            case 0x2: {
                uint64_t size = uint64_t{1} << (marker & 0x0F);
                auto body = slice(at, size);
                if (!body) return std::nullopt;
                if (size == 4) {
                    // bigEndian has already put the bits in the machine's own order, so copying
                    // them gives the float on any host: 3F800000 is 1.0.
                    uint32_t bits = static_cast<uint32_t>(bigEndian(*body));
                    float f;
                    std::memcpy(&f, &bits, 4);
                    return PropertyList{static_cast<double>(f)};
                }
                if (size == 8) {
                    uint64_t bits = bigEndian(*body);
                    double d;
                    std::memcpy(&d, &bits, 8);
                    return PropertyList{d};
                }
                return std::nullopt;
            }
            case 0x3: {
                if (marker != 0x33) return std::nullopt;
                auto body = slice(at, 8);
                if (!body) return std::nullopt;
                uint64_t bits = bigEndian(*body);
                double d;
                std::memcpy(&d, &bits, 8);
                // Binary dates count seconds from the format's reference date, unlike the Unix
                // seconds of the XML branch.
                return PropertyList{TimePoint::fromReferenceSeconds(d)};
            }
            case 0x4: {
                auto n = length(marker, at);
                if (!n) return std::nullopt;
                auto body = slice(at, *n);
                if (!body || !spend(*n)) return std::nullopt;
                return PropertyList{PropertyListData{std::string(*body)}};
            }
            case 0x5: {
                auto n = length(marker, at);
                if (!n) return std::nullopt;
                auto body = slice(at, *n);
                if (!body || !spend(*n)) return std::nullopt;
                return PropertyList{lossyUtf8(*body)};
            }
            case 0x6: {
                auto n = length(marker, at);
                // The length counts UTF-16 units of 2 bytes. Without this test a length of 2^63
                // would double to 0 and pass the slice.
                if (!n || *n > (UINT64_MAX / 2)) return std::nullopt;
                auto body = slice(at, *n * 2);
                if (!body || !spend(*n * 2)) return std::nullopt;
                QString text;
                text.reserve(static_cast<qsizetype>(*n));
                // Units are appended one at a time; the two halves of a surrogate pair meet in the
                // QString and become one character in toUtf8().
                for (uint64_t i = 0; i < *n; ++i)
                    text.append(QChar(static_cast<char16_t>(bigEndian(body->substr(i * 2, 2)))));
                QByteArray utf8 = text.toUtf8();
                return PropertyList{
                    std::string(utf8.constData(), static_cast<size_t>(utf8.size()))};
            }
            case 0x8: {
                // Here the nibble is the byte count less one, not a power of two: 0x81 means 2
                // bytes.
                uint64_t size = (marker & 0x0F) + 1;
                if (size > 8) return std::nullopt;
                auto body = slice(at, size);
                if (!body) return std::nullopt;
                return PropertyList{PropertyListUID{bigEndian(*body)}};
            }
            case 0xA:
            case 0xC: {
                auto n = length(marker, at);
                if (!n) return std::nullopt;
                auto refs = slice(at, *n * refSize_);
                // The product above may wrap for a huge count; comparing the count itself with
                // objectCount_ stops it before it sizes the reserve.
                if (!refs || *n > objectCount_) return std::nullopt;
                PropertyList::Array items;
                items.reserve(static_cast<size_t>(*n));
                for (uint64_t i = 0; i < *n; ++i) {
                    auto item = object(bigEndian(refs->substr(i * refSize_, refSize_)), depth + 1);
                    if (!item) return std::nullopt;
                    items.push_back(std::move(*item));
                }
                return PropertyList{std::move(items)};
            }
            case 0xD: {
                auto n = length(marker, at);
                // Tested before the multiplication below, which therefore can't wrap.
                if (!n || *n > objectCount_) return std::nullopt;
                auto refs = slice(at, *n * 2 * refSize_);
                if (!refs) return std::nullopt;
                PropertyList::Dictionary entries;
                entries.reserve(static_cast<size_t>(*n));
                // All key references come first, then all values: with 3 entries and 1-byte
                // references, entry 0 has its key at byte 0 and its value at byte 3.
                for (uint64_t i = 0; i < *n; ++i) {
                    auto key = object(bigEndian(refs->substr(i * refSize_, refSize_)), depth + 1);
                    auto value =
                        object(bigEndian(refs->substr((*n + i) * refSize_, refSize_)), depth + 1);
                    if (!key || !value || !key->string()) return std::nullopt;
                    entries.push_back(PropertyListEntry{*key->string(), std::move(*value)});
                }
                return PropertyList{std::move(entries)};
            }
            default:
                return std::nullopt;
        }
    }

    std::string_view bytes_;
    uint8_t offsetSize_ = 0;
    uint8_t refSize_ = 0;
    uint64_t objectCount_ = 0;
    // Also the end of the object area: slice() lets no object reach past it.
    uint64_t tableOffset_ = 0;
    std::vector<bool> onPath_;
    uint64_t decodedValues_ = 0;
    uint64_t decodedBytes_ = 0;
};

// ---- XML form ------------------------------------------------------------

std::string utf8(const QString& s) {
    QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

class XmlReader {
  public:
    // QByteArray copies the bytes here, so this reader doesn't depend on the caller's buffer.
    explicit XmlReader(std::string_view bytes)
        : xml_(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))) {}

    std::optional<PropertyList> decode() {
        // The root must be a plist element. Only its first child is decoded, and an empty root
        // gives nothing.
        if (!nextElement() || xml_.name() != QLatin1String("plist")) return std::nullopt;
        if (!nextElement()) return std::nullopt;
        auto result = value(0);
        if (!result || xml_.hasError()) return std::nullopt;
        return result;
    }

  private:
    // Moves to the next start element; false at an end element or the end.
    bool nextElement() {
        // Text and comments between elements are passed over. A parse error also ends the loop
        // with false, which is why the container branches ask hasError() afterwards.
        while (!xml_.atEnd()) {
            auto token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement) return true;
            if (token == QXmlStreamReader::EndElement) return false;
        }
        return false;
    }

    // Expects the stream on a start element and, on success, leaves it on the matching end
    // element, so that the caller's nextElement() finds the next sibling or the parent's end.
    std::optional<PropertyList> value(int depth) {
        if (depth > kMaxDepth) return std::nullopt;
        // A copy, because the view name() returns doesn't outlast the next read.
        const QString name = xml_.name().toString();
        if (name == "dict") {
            PropertyList::Dictionary entries;
            while (nextElement()) {
                if (xml_.name() != QLatin1String("key")) return std::nullopt;
                std::string key = utf8(xml_.readElementText());
                // A key with no element after it fails the decode.
                if (!nextElement()) return std::nullopt;
                auto item = value(depth + 1);
                if (!item) return std::nullopt;
                entries.push_back(PropertyListEntry{std::move(key), std::move(*item)});
            }
            if (xml_.hasError()) return std::nullopt;
            return PropertyList{std::move(entries)};
        }
        if (name == "array") {
            PropertyList::Array items;
            while (nextElement()) {
                auto item = value(depth + 1);
                if (!item) return std::nullopt;
                items.push_back(std::move(*item));
            }
            if (xml_.hasError()) return std::nullopt;
            return PropertyList{std::move(items)};
        }
        if (name == "true" || name == "false") {
            // Consumes the end tag too; left unread, it would look to the enclosing loop like the
            // end of the container.
            xml_.skipCurrentElement();
            return PropertyList{name == "true"};
        }
        // The remaining kinds hold text alone: readElementText() reports a child element as an
        // error. Strings keep their surrounding white space, while numbers and dates are trimmed.
        std::string text = utf8(xml_.readElementText());
        if (xml_.hasError()) return std::nullopt;
        if (name == "string") return PropertyList{std::move(text)};
        if (name == "integer") {
            std::string_view t = trimmed(text);
            if (auto v = parseInt64(t)) return PropertyList{*v};
            return std::nullopt;
        }
        if (name == "real") {
            if (auto v = parseDouble(trimmed(text))) return PropertyList{*v};
            return std::nullopt;
        }
        if (name == "date") {
            QDateTime date = QDateTime::fromString(
                QString::fromUtf8(trimmed(text).data(),
                                  static_cast<qsizetype>(trimmed(text).size())),
                Qt::ISODate);
            if (!date.isValid()) return std::nullopt;
            // Milliseconds become fractional seconds: 1500 gives 1.5.
            return PropertyList{
                TimePoint::fromUnixSeconds(static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0)};
        }
        if (name == "data") {
            // Qt's default decoding skips characters outside the base64 alphabet, so line breaks
            // and indentation in the text do no harm.
            QByteArray raw = QByteArray::fromBase64(
                QByteArray(text.data(), static_cast<qsizetype>(text.size())));
            return PropertyList{
                PropertyListData{std::string(raw.constData(), static_cast<size_t>(raw.size()))}};
        }
        return std::nullopt;
    }

    QXmlStreamReader xml_;
};

}  // namespace

// Searches in order, so the first of several equal keys wins. Gives null for a missing key or a
// value that is no dictionary; the pointer leads into this tree and is good only while the tree
// stays unchanged.
const PropertyList* PropertyList::member(std::string_view key) const {
    if (const Dictionary* d = dictionary())
        for (const PropertyListEntry& e : *d)
            if (e.key == key) return &e.value;
    return nullptr;
}

// Made for reading, not for decoding again: strings are neither quoted nor escaped, and data shows
// only its size. An array of 1 and true prints as "(1, 1)", a dictionary as "{a = 1; b = 2}".
std::string PropertyList::description() const {
    struct Visitor {
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return NumberValue::real(v).description(); }
        std::string operator()(bool v) const { return v ? "1" : "0"; }
        std::string operator()(TimePoint t) const { return describeDate(t); }
        std::string operator()(const PropertyListData& d) const {
            return "<" + std::to_string(d.bytes.size()) + " bytes>";
        }
        std::string operator()(const Array& a) const {
            std::string out = "(";
            for (size_t i = 0; i < a.size(); ++i) out += (i ? ", " : "") + a[i].description();
            return out + ")";
        }
        std::string operator()(PropertyListUID u) const {
            return "<reference " + std::to_string(u.index) + ">";
        }
        std::string operator()(const Dictionary& d) const {
            std::string out = "{";
            for (size_t i = 0; i < d.size(); ++i)
                out += (i ? "; " : "") + d[i].key + " = " + d[i].value.description();
            return out + "}";
        }
    };
    return std::visit(Visitor{}, value);
}

bool PropertyList::operator==(const PropertyList& o) const {
    return value == o.value;
}

std::optional<PropertyList> decodePropertyList(std::string_view bytes) {
    // substr shortens itself to what is there, so input under 8 bytes simply doesn't match. Other
    // binary versions don't match either and fail the "<" test below.
    if (bytes.substr(0, 8) == "bplist00") return BinaryReader(bytes).decode();
    // Only the first 64 bytes are searched for the opening "<", so longer leading white space
    // makes the input no list.
    std::string_view start = trimmed(bytes.substr(0, 64));
    if (start.substr(0, 1) != "<") return std::nullopt;
    return XmlReader(bytes).decode();
}

}  // namespace kel
