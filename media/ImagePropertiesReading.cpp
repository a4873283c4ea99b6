// Reads an image's property dictionary with the metadata library (EXIF,
// IPTC, XMP, ICC profile, pixel size) and the header readers (colour model,
// alpha, resolution). EXIF and IPTC are the first source of every entry;
// the equivalent XMP property fills an entry they do not have, as files
// written by some editors carry only XMP. A HEIF picture's size and an
// SVG drawing's come from their own readers, PNG text chunks from theirs.
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "media/Exiv2.h"
#include "media/ExivDescriptorIo.h"
#include "media/HeifSize.h"
#include "media/IccProfile.h"
#include "media/ImageLibrary.h"
#include "media/MediaReaders.h"
#include "media/PngTexts.h"
#include "media/SvgSize.h"
#include "metadata/ImageHeader.h"
#include "model/Text.h"

namespace kel::media {
namespace {

enum class EntryKind { text, number, numberList };

// One dictionary entry and where it comes from. `exif` and `xmp` are
// metadata keys; either may be null.
struct EntrySource {
    std::string_view key;
    EntryKind kind;
    const char* exif;
    const char* xmp;
};

constexpr std::array kTiffEntries = {
    EntrySource{imagekey::imageDescription, EntryKind::text, "Exif.Image.ImageDescription",
                "Xmp.tiff.ImageDescription"},
    EntrySource{imagekey::copyright, EntryKind::text, "Exif.Image.Copyright", "Xmp.tiff.Copyright"},
    EntrySource{imagekey::software, EntryKind::text, "Exif.Image.Software", "Xmp.tiff.Software"},
    EntrySource{imagekey::make, EntryKind::text, "Exif.Image.Make", "Xmp.tiff.Make"},
    EntrySource{imagekey::model, EntryKind::text, "Exif.Image.Model", "Xmp.tiff.Model"},
    EntrySource{imagekey::orientation, EntryKind::number, "Exif.Image.Orientation",
                "Xmp.tiff.Orientation"},
    EntrySource{imagekey::artist, EntryKind::text, "Exif.Image.Artist", "Xmp.tiff.Artist"},
};

constexpr std::array kExifEntries = {
    EntrySource{imagekey::pixelXDimension, EntryKind::number, "Exif.Photo.PixelXDimension",
                "Xmp.exif.PixelXDimension"},
    EntrySource{imagekey::pixelYDimension, EntryKind::number, "Exif.Photo.PixelYDimension",
                "Xmp.exif.PixelYDimension"},
    EntrySource{imagekey::exposureTime, EntryKind::number, "Exif.Photo.ExposureTime",
                "Xmp.exif.ExposureTime"},
    EntrySource{imagekey::fNumber, EntryKind::number, "Exif.Photo.FNumber", "Xmp.exif.FNumber"},
    // The XMP form of the flash is a structure of flags, not the number.
    EntrySource{imagekey::flash, EntryKind::number, "Exif.Photo.Flash", nullptr},
    EntrySource{imagekey::shutterSpeedValue, EntryKind::number, "Exif.Photo.ShutterSpeedValue",
                "Xmp.exif.ShutterSpeedValue"},
    EntrySource{imagekey::focalLength, EntryKind::number, "Exif.Photo.FocalLength",
                "Xmp.exif.FocalLength"},
    EntrySource{imagekey::dateTimeOriginal, EntryKind::text, "Exif.Photo.DateTimeOriginal",
                "Xmp.exif.DateTimeOriginal"},
    // XMP dates carry their zone in the date itself (xmpDateZone below).
    EntrySource{imagekey::offsetTimeOriginal, EntryKind::text, "Exif.Photo.OffsetTimeOriginal",
                nullptr},
    EntrySource{imagekey::offsetTime, EntryKind::text, "Exif.Photo.OffsetTime", nullptr},
    EntrySource{imagekey::cameraOwnerName, EntryKind::text, "Exif.Photo.CameraOwnerName",
                "Xmp.exifEX.CameraOwnerName"},
    EntrySource{imagekey::lensModel, EntryKind::text, "Exif.Photo.LensModel",
                "Xmp.exifEX.LensModel"},
    EntrySource{imagekey::lensMake, EntryKind::text, "Exif.Photo.LensMake", "Xmp.exifEX.LensMake"},
    EntrySource{imagekey::lensSerialNumber, EntryKind::text, "Exif.Photo.LensSerialNumber",
                "Xmp.exifEX.LensSerialNumber"},
    EntrySource{imagekey::bodySerialNumber, EntryKind::text, "Exif.Photo.BodySerialNumber",
                "Xmp.exifEX.BodySerialNumber"},
    EntrySource{imagekey::isoSpeedRatings, EntryKind::numberList, "Exif.Photo.ISOSpeedRatings",
                "Xmp.exif.ISOSpeedRatings"},
};

// The auxiliary EXIF properties live in the XMP "aux" namespace.
constexpr std::array kExifAuxEntries = {
    EntrySource{imagekey::ownerName, EntryKind::text, nullptr, "Xmp.aux.OwnerName"},
    EntrySource{imagekey::serialNumber, EntryKind::text, nullptr, "Xmp.aux.SerialNumber"},
    EntrySource{imagekey::lensModel, EntryKind::text, nullptr, "Xmp.aux.Lens"},
    EntrySource{imagekey::lensSerialNumber, EntryKind::text, nullptr, "Xmp.aux.LensSerialNumber"},
};

// Texts in metadata are meant to be UTF-8 but older writers used Latin-1;
// a text that is not well-formed UTF-8 is read as Latin-1.
std::string metadataText(std::string_view raw) {
    if (isValidUtf8(raw)) return std::string(raw);
    std::string out;
    out.reserve(raw.size() * 2);
    for (unsigned char c : raw) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---- EXIF values

// The real number at `index` of a value whose items are T: a float, a
// double, or a rational (numerator, denominator) pair, which has none when
// its denominator is 0. None when the value does not hold Ts.
template <typename T>
std::optional<NumberValue> exifReal(const Exiv2::Value& value, long index) {
    auto* items = dynamic_cast<const Exiv2::ValueType<T>*>(&value);
    if (!items || size_t(index) >= items->value_.size()) return std::nullopt;
    const T& item = items->value_[size_t(index)];
    if constexpr (std::is_floating_point_v<T>) {
        return NumberValue::real(item);
    } else {
        auto [n, d] = item;
        if (d == 0) return std::nullopt;
        return NumberValue::real(double(n) / double(d));
    }
}

std::optional<NumberValue> exifNumber(const Exiv2::Value& value, long index) {
    if (index < 0 || index >= value.count()) return std::nullopt;
    switch (value.typeId()) {
        case Exiv2::unsignedByte:
        case Exiv2::unsignedShort:
        case Exiv2::unsignedLong:
        case Exiv2::signedByte:
        case Exiv2::signedShort:
        case Exiv2::signedLong:
        case Exiv2::tiffIfd:
            return NumberValue::integer(int64_t(value.toLong(index)));
        case Exiv2::unsignedRational:
            return exifReal<Exiv2::URational>(value, index);
        case Exiv2::signedRational:
            return exifReal<Exiv2::Rational>(value, index);
        case Exiv2::tiffFloat:
            return exifReal<float>(value, index);
        case Exiv2::tiffDouble:
            return exifReal<double>(value, index);
        default:
            return std::nullopt;
    }
}

// The parsed form of an EXIF key name. Parsing one looks the tag up in the
// library's tables, and every image asks for the same few dozen keys, so
// each thread parses each name once (null: the library does not know it).
const Exiv2::ExifKey* parsedExifKey(const char* key) {
    // By the name's address: the names are literals of this file's tables.
    thread_local std::unordered_map<const char*, std::unique_ptr<Exiv2::ExifKey>> keys;
    auto [it, inserted] = keys.try_emplace(key);
    if (inserted) {
        try {
            it->second = std::make_unique<Exiv2::ExifKey>(key);
        } catch (...) {
            it->second = nullptr;
        }
    }
    return it->second.get();
}

const Exiv2::Exifdatum* findExif(const Exiv2::ExifData& data, const char* key) {
    if (!key) return nullptr;
    const Exiv2::ExifKey* parsed = parsedExifKey(key);
    if (!parsed) return nullptr;
    try {
        auto it = data.findKey(*parsed);
        return it == data.end() ? nullptr : &*it;
    } catch (...) {
        return nullptr;
    }
}

std::optional<PropertyValue> exifEntry(const Exiv2::ExifData& data, const EntrySource& source) {
    const Exiv2::Exifdatum* datum = findExif(data, source.exif);
    if (!datum) return std::nullopt;
    const Exiv2::Value& value = datum->value();
    switch (source.kind) {
        case EntryKind::text: {
            if (value.typeId() != Exiv2::asciiString) return std::nullopt;
            std::string raw = value.toString();
            raw = raw.substr(0, raw.find('\0'));  // a C string: up to its first NUL
            return PropertyValue(metadataText(raw));
        }
        case EntryKind::number: {
            auto number = exifNumber(value, 0);
            if (!number) return std::nullopt;
            return PropertyValue(*number);
        }
        case EntryKind::numberList: {
            PropertyValue::List list;
            for (long i = 0; i < value.count(); ++i) {
                auto number = exifNumber(value, i);
                if (!number) return std::nullopt;
                list.emplace_back(*number);
            }
            return PropertyValue(std::move(list));
        }
    }
    return std::nullopt;
}

// ---- XMP values

// The same for XMP names, whose parsing takes the library's lock of its
// namespace registry: parsed once per thread, not once per image. A name
// whose namespace is not registered yet is asked again next time, since a
// packet read meanwhile may register it.
const Exiv2::XmpKey* parsedXmpKey(const char* key) {
    thread_local std::unordered_map<const char*, std::unique_ptr<Exiv2::XmpKey>> keys;
    if (auto it = keys.find(key); it != keys.end()) return it->second.get();
    try {
        return keys.emplace(key, std::make_unique<Exiv2::XmpKey>(key)).first->second.get();
    } catch (...) {
        return nullptr;
    }
}

const Exiv2::Xmpdatum* findXmp(const Exiv2::XmpData& data, const char* key) {
    if (!key) return nullptr;
    const Exiv2::XmpKey* parsed = parsedXmpKey(key);
    if (!parsed) return nullptr;
    try {
        auto it = data.findKey(*parsed);
        return it == data.end() ? nullptr : &*it;
    } catch (...) {
        return nullptr;
    }
}

// A simple text, or the default (else first) entry of a language alternative.
std::optional<std::string> xmpText(const Exiv2::Value& value) {
    if (value.typeId() == Exiv2::xmpText) return metadataText(value.toString());
    if (value.typeId() == Exiv2::langAlt) {
        auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&value);
        if (!alt || alt->value_.empty()) return std::nullopt;
        auto it = alt->value_.find("x-default");
        if (it == alt->value_.end()) it = alt->value_.begin();
        return metadataText(it->second);
    }
    return std::nullopt;
}

// XMP numbers are texts: integers, decimals or rationals such as "1/250".
std::optional<NumberValue> xmpNumber(std::string_view text) {
    text = trimmed(text);
    if (auto slash = text.find('/'); slash != std::string_view::npos) {
        auto n = parseInt64(text.substr(0, slash));
        auto d = parseInt64(text.substr(slash + 1));
        if (!n || !d || *d == 0) return std::nullopt;
        return NumberValue::real(double(*n) / double(*d));
    }
    if (auto i = parseInt64(text)) return NumberValue::integer(*i);
    if (auto d = parseDouble(text); d && std::isfinite(*d)) return NumberValue::real(*d);
    return std::nullopt;
}

// XMP dates are ISO 8601 ("2023-07-14T18:03:22+02:00"); the EXIF form is
// "2023:07:14 18:03:22". Only a full date and time converts; a zone or a
// fraction after the seconds is dropped, as EXIF has no place for it here.
std::optional<std::string> exifDateFromXmp(std::string_view text) {
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    std::string out(text.substr(0, 19));
    out[4] = ':';
    out[7] = ':';
    out[10] = ' ';
    return out;
}

// The zone of an XMP date in the EXIF offset form ("+02:00"; "Z" is
// "+00:00"): what follows the seconds and their fraction. Nothing for a
// date without one.
std::optional<std::string> xmpDateZone(std::string_view text) {
    if (!exifDateFromXmp(text)) return std::nullopt;
    size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    }
    std::string_view zone = text.substr(at);
    if (zone == "Z") return std::string("+00:00");
    auto digit = [&](size_t i) { return zone[i] >= '0' && zone[i] <= '9'; };
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !digit(1) || !digit(2) ||
        zone[3] != ':' || !digit(4) || !digit(5))
        return std::nullopt;
    return std::string(zone);
}

// An EXIF block without the date's zone takes the zone of the XMP date,
// when that date is the same wall-clock time (or the only date).
void addXmpDateZone(const Exiv2::XmpData& data, PropertyDictionary& exif) {
    if (exif.count(imagekey::offsetTimeOriginal)) return;
    auto date = exif.find(imagekey::dateTimeOriginal);
    if (date == exif.end() || !date->second.text()) return;
    const Exiv2::Xmpdatum* datum = findXmp(data, "Xmp.exif.DateTimeOriginal");
    if (!datum || datum->value().typeId() != Exiv2::xmpText) return;
    std::string text = datum->value().toString();
    if (exifDateFromXmp(text) != *date->second.text()) return;
    if (auto zone = xmpDateZone(text))
        exif.emplace(std::string(imagekey::offsetTimeOriginal), std::move(*zone));
}

std::optional<PropertyValue> xmpEntry(const Exiv2::XmpData& data, const EntrySource& source) {
    const Exiv2::Xmpdatum* datum = findXmp(data, source.xmp);
    if (!datum) return std::nullopt;
    const Exiv2::Value& value = datum->value();
    switch (source.kind) {
        case EntryKind::text: {
            auto text = xmpText(value);
            if (text && source.key == imagekey::dateTimeOriginal) text = exifDateFromXmp(*text);
            if (!text) return std::nullopt;
            return PropertyValue(*text);
        }
        case EntryKind::number: {
            if (value.typeId() != Exiv2::xmpText) return std::nullopt;
            auto number = xmpNumber(value.toString());
            if (!number) return std::nullopt;
            return PropertyValue(*number);
        }
        case EntryKind::numberList: {
            PropertyValue::List list;
            for (long i = 0; i < value.count(); ++i) {
                auto number = xmpNumber(value.toString(i));
                if (!number) return std::nullopt;
                list.emplace_back(*number);
            }
            return PropertyValue(std::move(list));
        }
    }
    return std::nullopt;
}

template <size_t N>
PropertyDictionary readEntries(const Exiv2::Image& image,
                               const std::array<EntrySource, N>& sources) {
    PropertyDictionary out;
    for (const EntrySource& source : sources) {
        auto value = exifEntry(image.exifData(), source);
        if (!value) value = xmpEntry(image.xmpData(), source);
        if (value) out.emplace(std::string(source.key), std::move(*value));
    }
    return out;
}

bool hasXmpPrefix(const Exiv2::XmpData& data, std::string_view prefix) {
    for (const Exiv2::Xmpdatum& datum : data) {
        if (datum.key().compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

// ---- IPTC

std::vector<std::string> iptcTexts(const Exiv2::IptcData& data, const char* key) {
    std::vector<std::string> out;
    for (const Exiv2::Iptcdatum& datum : data) {
        if (datum.key() == key) out.push_back(metadataText(datum.toString()));
    }
    return out;
}

// The IPTC dictionary, from the IPTC block and else the XMP properties that
// carry the same fields; nothing when neither has any of them.
std::optional<PropertyDictionary> readIptc(const Exiv2::Image& image) {
    const Exiv2::IptcData& iptc = image.iptcData();
    const Exiv2::XmpData& xmp = image.xmpData();
    PropertyDictionary out;
    bool present = false;
    for (const Exiv2::Iptcdatum& datum : iptc) {
        if (datum.record() == Exiv2::IptcDataSets::application2) present = true;
    }

    std::vector<std::string> keywords = iptcTexts(iptc, "Iptc.Application2.Keywords");
    if (keywords.empty()) {
        if (const Exiv2::Xmpdatum* subject = findXmp(xmp, "Xmp.dc.subject")) {
            present = true;
            for (long i = 0; i < subject->count(); ++i)
                keywords.push_back(metadataText(subject->toString(i)));
        }
    }
    if (!keywords.empty()) {
        PropertyValue::List list;
        for (std::string& k : keywords) list.emplace_back(std::move(k));
        out.emplace(std::string(imagekey::keywords), std::move(list));
    }

    struct TextSource {
        std::string_view key;
        const char* iptcKey;
        const char* xmpKey;
    };
    static constexpr TextSource kTexts[] = {
        {imagekey::captionAbstract, "Iptc.Application2.Caption", "Xmp.dc.description"},
        {imagekey::category, "Iptc.Application2.Category", "Xmp.photoshop.Category"},
        {imagekey::credit, "Iptc.Application2.Credit", "Xmp.photoshop.Credit"},
    };
    for (const TextSource& source : kTexts) {
        std::vector<std::string> texts = iptcTexts(iptc, source.iptcKey);
        if (!texts.empty()) {
            out.emplace(std::string(source.key), std::move(texts.front()));
        } else if (const Exiv2::Xmpdatum* datum = findXmp(xmp, source.xmpKey)) {
            present = true;
            if (auto text = xmpText(datum->value()))
                out.emplace(std::string(source.key), std::move(*text));
        }
    }
    if (!present) return std::nullopt;
    return out;
}

// ---- GPS

// Degrees from the EXIF degrees, minutes and seconds rationals.
std::optional<NumberValue> gpsDegrees(const Exiv2::ExifData& data, const char* key) {
    const Exiv2::Exifdatum* datum = findExif(data, key);
    if (!datum) return std::nullopt;
    const Exiv2::Value& value = datum->value();
    long parts = std::min<long>(value.count(), 3);
    if (parts == 0) return std::nullopt;
    static constexpr double kScale[3] = {1.0, 60.0, 3600.0};
    double degrees = 0;
    for (long i = 0; i < parts; ++i) {
        auto part = exifNumber(value, i);
        if (!part) return std::nullopt;
        degrees += part->doubleValue() / kScale[i];
    }
    return NumberValue::real(degrees);
}

std::optional<PropertyDictionary> readGps(const Exiv2::ExifData& data) {
    bool present = false;
    for (const Exiv2::Exifdatum& datum : data) {
        if (datum.groupName() == "GPSInfo") present = true;
    }
    if (!present) return std::nullopt;
    PropertyDictionary out;
    if (auto v = gpsDegrees(data, "Exif.GPSInfo.GPSLatitude"))
        out.emplace(std::string(imagekey::latitude), *v);
    if (auto v = gpsDegrees(data, "Exif.GPSInfo.GPSLongitude"))
        out.emplace(std::string(imagekey::longitude), *v);
    EntrySource latitudeRef{imagekey::latitudeRef, EntryKind::text, "Exif.GPSInfo.GPSLatitudeRef",
                            nullptr};
    EntrySource longitudeRef{imagekey::longitudeRef, EntryKind::text,
                             "Exif.GPSInfo.GPSLongitudeRef", nullptr};
    if (auto v = exifEntry(data, latitudeRef)) out.emplace(std::string(imagekey::latitudeRef), *v);
    if (auto v = exifEntry(data, longitudeRef))
        out.emplace(std::string(imagekey::longitudeRef), *v);
    return out;
}

// ---- Top-level entries

// Resolution from the EXIF/TIFF tags, in dots per inch.
void resolutionFromTags(const Exiv2::ExifData& data, ImageHeaderFacts& facts) {
    const Exiv2::Exifdatum* x = findExif(data, "Exif.Image.XResolution");
    const Exiv2::Exifdatum* y = findExif(data, "Exif.Image.YResolution");
    if (!x || !y) return;
    int64_t unit = 2;  // inches when the tag is missing
    if (const Exiv2::Exifdatum* u = findExif(data, "Exif.Image.ResolutionUnit")) {
        auto n = exifNumber(u->value(), 0);
        if (!n) return;
        unit = n->int64Value();
    }
    auto xr = exifNumber(x->value(), 0);
    auto yr = exifNumber(y->value(), 0);
    if (!xr || !yr || xr->doubleValue() <= 0 || yr->doubleValue() <= 0) return;
    if (unit == 2) {
        facts.dpiWidth = xr;
        facts.dpiHeight = yr;
    } else if (unit == 3) {
        facts.dpiWidth = NumberValue::real(xr->doubleValue() * 2.54);
        facts.dpiHeight = NumberValue::real(yr->doubleValue() * 2.54);
    }
}

// Colour model and alpha of a TIFF from its image-structure tags.
void tiffStructure(const Exiv2::ExifData& data, ImageHeaderFacts& facts) {
    if (const Exiv2::Exifdatum* p = findExif(data, "Exif.Image.PhotometricInterpretation")) {
        if (auto n = exifNumber(p->value(), 0)) {
            switch (n->int64Value()) {
                case 0:
                case 1:
                    facts.colorModel = "Gray";
                    break;
                case 2:
                case 3:
                case 6:
                    facts.colorModel = "RGB";
                    break;
                case 5:
                    facts.colorModel = "CMYK";
                    break;
                case 8:
                case 9:
                case 10:
                    facts.colorModel = "Lab";
                    break;
                default:
                    break;
            }
        }
    }
    facts.hasAlpha = findExif(data, "Exif.Image.ExtraSamples") != nullptr;
}

// The PNG text chunks of the fields that have columns; nothing without any.
std::optional<PropertyDictionary> readPngTexts(const ImageBytes& bytes) {
    static const std::vector<std::string_view> kKeywords = {imagekey::title, imagekey::author,
                                                            imagekey::software};
    PropertyDictionary out;
    for (auto& [keyword, text] : pngTexts(bytes, kKeywords)) {
        std::string value = metadataText(text);
        if (!trimmed(value).empty()) out.emplace(keyword, std::move(value));
    }
    if (out.empty()) return std::nullopt;
    return out;
}

ImageHeaderFacts headerFacts(const Exiv2::Image& image, const ImageBytes& bytes) {
    ImageHeaderFacts facts;
    std::optional<ImageHeaderFacts> read;
    if (image.imageType() == Exiv2::ImageType::jpeg) read = readJpegHeader(bytes);
    if (image.imageType() == Exiv2::ImageType::png) read = readPngHeader(bytes);
    if (image.imageType() == Exiv2::ImageType::webp) read = readWebpHeader(bytes);
    if (read) facts = *read;
    if (image.imageType() == Exiv2::ImageType::tiff) tiffStructure(image.exifData(), facts);
    if (!facts.dpiWidth) resolutionFromTags(image.exifData(), facts);
    return facts;
}

// Still-image formats; the library also opens videos, sidecar files and
// its own metadata container, which are not images.
bool isStillImageType(int type) {
    namespace T = Exiv2::ImageType;
    static constexpr int kStillTypes[] = {
        T::jpeg, T::tiff, T::png, T::gif, T::bmp, T::webp, T::jp2, T::psd,
        T::tga,  T::pgf,  T::cr2, T::crw, T::mrw, T::orf,  T::raf, T::rw2,
#ifdef EXV_ENABLE_BMFF
        T::bmff,
#endif
    };
    for (int still : kStillTypes) {
        if (type == still) return true;
    }
    return false;
}

void addHeaderFacts(const ImageHeaderFacts& facts, PropertyDictionary& out) {
    if (facts.dpiWidth) out.emplace(std::string(imagekey::dpiWidth), *facts.dpiWidth);
    if (facts.dpiHeight) out.emplace(std::string(imagekey::dpiHeight), *facts.dpiHeight);
    if (facts.colorModel) out.emplace(std::string(imagekey::colorModel), *facts.colorModel);
    if (facts.hasAlpha)
        out.emplace(std::string(imagekey::hasAlpha), NumberValue::integer(*facts.hasAlpha ? 1 : 0));
}

PropertyDictionary buildProperties(Exiv2::Image& image, const ImageBytes& bytes) {
    PropertyDictionary out;
    int64_t width = image.pixelWidth();
    int64_t height = image.pixelHeight();
#ifdef EXV_ENABLE_BMFF
    // The metadata library gives the largest extent in the file, which may
    // be a padded tile's.
    if (image.imageType() == Exiv2::ImageType::bmff) {
        if (std::optional<PictureSize> picture = heifPictureSize(bytes)) {
            width = picture->width;
            height = picture->height;
        }
    }
#endif
    if (width > 0) out.emplace(std::string(imagekey::pixelWidth), NumberValue::integer(width));
    if (height > 0) out.emplace(std::string(imagekey::pixelHeight), NumberValue::integer(height));

    ImageHeaderFacts facts = headerFacts(image, bytes);
    std::optional<IccProfileFacts> icc;
    if (image.iccProfileDefined()) {
        const Exiv2::DataBuf* profile = image.iccProfile();
        icc = readIccProfile(std::string_view(reinterpret_cast<const char*>(profile->pData_),
                                              size_t(profile->size_)));
    }
    if (!facts.colorModel && icc) facts.colorModel = icc->colorModel;
    addHeaderFacts(facts, out);
    if (icc && icc->description) out.emplace(std::string(imagekey::profileName), *icc->description);

    if (PropertyDictionary tiff = readEntries(image, kTiffEntries); !tiff.empty())
        out.emplace(std::string(imagekey::tiff), std::move(tiff));
    if (PropertyDictionary exif = readEntries(image, kExifEntries); !exif.empty()) {
        addXmpDateZone(image.xmpData(), exif);
        out.emplace(std::string(imagekey::exif), std::move(exif));
    }
    if (image.imageType() == Exiv2::ImageType::png) {
        if (auto texts = readPngTexts(bytes)) out.emplace(std::string(imagekey::png), *texts);
    }
    if (hasXmpPrefix(image.xmpData(), "Xmp.aux."))
        out.emplace(std::string(imagekey::exifAux), readEntries(image, kExifAuxEntries));
    if (auto iptc = readIptc(image)) out.emplace(std::string(imagekey::iptc), std::move(*iptc));
    if (auto gps = readGps(image.exifData()))
        out.emplace(std::string(imagekey::gps), std::move(*gps));
    return out;
}

// An SVG drawing: the size it gives itself; nothing when it gives none, as
// there is nothing else to tell of it.
std::optional<PropertyDictionary> svgProperties(const ImageBytes& bytes) {
    std::optional<SvgSize> size = svgSize(bytes);
    if (!size || (!size->width && !size->height)) return std::nullopt;
    PropertyDictionary out;
    if (size->width)
        out.emplace(std::string(imagekey::pixelWidth), NumberValue::integer(*size->width));
    if (size->height)
        out.emplace(std::string(imagekey::pixelHeight), NumberValue::integer(*size->height));
    return out;
}

// A GIF or an SVG, which the metadata library does not open: only what
// their headers say.
std::optional<PropertyDictionary> headerOnlyProperties(const ImageBytes& bytes) {
    std::optional<ImageHeaderFacts> facts = readGifHeader(bytes);
    if (!facts) return svgProperties(bytes);
    PropertyDictionary out;
    if (facts->pixelWidth > 0)
        out.emplace(std::string(imagekey::pixelWidth), NumberValue::integer(*facts->pixelWidth));
    if (facts->pixelHeight > 0)
        out.emplace(std::string(imagekey::pixelHeight), NumberValue::integer(*facts->pixelHeight));
    addHeaderFacts(*facts, out);
    return out;
}

// The metadata library's type of the bytes; none also when its checks
// fail, as they do on files shorter than some formats' signatures.
template <typename... Source>
int libraryImageType(Source&&... source) {
    try {
        return Exiv2::ImageFactory::getType(std::forward<Source>(source)...);
    } catch (...) {
        return Exiv2::ImageType::none;
    }
}

}  // namespace

std::optional<PropertyDictionary> imagePropertiesOfBytes(std::string_view bytes) {
    initializeImageLibrary();
    try {
        const auto* data = reinterpret_cast<const Exiv2::byte*>(bytes.data());
        const long size = long(bytes.size());
        if (libraryImageType(data, size) == Exiv2::ImageType::none)
            return headerOnlyProperties(ImageBytes(bytes));
        auto image = Exiv2::ImageFactory::open(data, size);
        if (!image.get() || !isStillImageType(image->imageType())) return std::nullopt;
        image->readMetadata();
        return buildProperties(*image, ImageBytes(bytes));
    } catch (...) {
        // A damaged image gives no properties, never an error.
        return std::nullopt;
    }
}

std::optional<PropertyDictionary> imagePropertiesOfOpenFile(int fd) {
    initializeImageLibrary();
    try {
        // Through the descriptor itself: opened again by name, the file
        // would be read without O_NOATIME and its access time would move.
        struct stat st {};
        if (::fstat(fd, &st) != 0) return std::nullopt;
        Exiv2::BasicIo::AutoPtr io(new ExivDescriptorIo(fd, int64_t(st.st_size)));
        if (libraryImageType(*io) == Exiv2::ImageType::none)
            return headerOnlyProperties(ImageBytes(fd));
        auto image = Exiv2::ImageFactory::open(io);
        if (!image.get() || !isStillImageType(image->imageType())) return std::nullopt;
        image->readMetadata();
        return buildProperties(*image, ImageBytes(fd));
    } catch (...) {
        // A damaged image gives no properties, never an error.
        return std::nullopt;
    }
}

}  // namespace kel::media
