/*
 * Parses predicate text by recursive descent into a tree of PredicateNode. The lexer cuts one
 * token at a time from the text, and the parser keeps a single token of lookahead, so a grammar
 * method starts with its first token already current and leaves the one after its last. From the
 * outside in, the methods follow how loosely an operator binds: or, and, not, then a comparison of
 * two expressions. The first error throws and abandons the parse, and parsePredicate turns that
 * into an empty result.
 */
#include "app/onboarding/PredicateSyntax.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include "model/Text.h"

namespace kel {
namespace {

// Bounds the recursion so that long runs of "(" or NOT cannot exhaust the stack. A bare comparison
// uses two levels, one in negation and one in expression, and every parenthesis or NOT around it
// adds one, so 254 of them still parse and 255 do not.
constexpr int kMaxPredicateDepth = 256;

// Thrown inside the parser only; parsePredicate turns it into nothing.
struct PredicateSyntaxError {};

// Spelled in upper case because sameWord raises only the text it is given. These words cannot be
// part of a key path unless written after "#"; named gives some of them a meaning of their own and
// refuses the rest.
constexpr std::array<std::string_view, 30> kReservedWords{
    "AND",      "OR",       "NOT",      "IN",      "ALL",           "ANY",
    "SOME",     "NONE",     "LIKE",     "MATCHES", "CONTAINS",      "BEGINSWITH",
    "ENDSWITH", "BETWEEN",  "NULL",     "NIL",     "SELF",          "TRUE",
    "YES",      "FALSE",    "NO",       "SIZE",    "FIRST",         "LAST",
    "ANYKEY",   "SUBQUERY", "FUNCTION", "CAST",    "TRUEPREDICATE", "FALSEPREDICATE"};

// `upper` must already be in upper case. The cast to unsigned char is needed because toupper is
// undefined for negative values, which bytes from 0x80 up have where char is signed.
bool sameWord(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != upper[i]) return false;
    return true;
}

bool isReserved(std::string_view word) {
    for (std::string_view reserved : kReservedWords)
        if (sameWord(word, reserved)) return true;
    return false;
}

// Bytes from 0x80 up belong to names, so UTF-8 letters pass through undecoded, byte by byte.
bool startsName(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalpha(u) || c == '_' || u >= 0x80;
}

bool continuesName(char c) {
    return startsName(c) || std::isdigit(static_cast<unsigned char>(c));
}

// Three lengths are enough, since the caller reads four hex digits and so passes at most 0xFFFF.
// For 0xE9 the two-byte branch gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

struct PredicateToken {
    enum class Type : uint8_t { end, name, string, integer, real, variable, symbol };
    Type type = Type::end;
    std::string text;      // name, string, variable (without "$"), symbol
    bool escaped = false;  // a name written after "#"
    int64_t integer = 0;
    double real = 0;
};

// Cuts tokens from left to right and never returns to one already given. It keeps only a view, so
// the text must outlive it.
class PredicateLexer {
  public:
    explicit PredicateLexer(std::string_view text) : text_(text) {}

    PredicateToken next() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
        PredicateToken token;
        if (at_ >= text_.size()) return token;
        const char c = text_[at_];
        if (c == '"' || c == '\'') return quoted(c);
        if (std::isdigit(static_cast<unsigned char>(c))) return number();
        if (c == '$' || c == '#') {
            ++at_;
            if (at_ >= text_.size() || !startsName(text_[at_])) throw PredicateSyntaxError{};
            token = name();
            if (c == '$') token.type = PredicateToken::Type::variable;
            token.escaped = c == '#';
            return token;
        }
        if (startsName(c)) return name();
        // Tried before the single characters, or "<=" would come out as "<" and then "=".
        static constexpr std::array<std::string_view, 9> kPairs{
            "<=", "=<", ">=", "=>", "==", "!=", "<>", "&&", "||"};
        for (std::string_view pair : kPairs)
            if (text_.substr(at_, 2) == pair) {
                at_ += 2;
                return symbol(pair);
            }
        static constexpr std::string_view kSingles = "<>=!(){},[]-.";
        if (kSingles.find(c) != std::string_view::npos) {
            ++at_;
            return symbol(std::string_view(&c, 1));
        }
        throw PredicateSyntaxError{};
    }

  private:
    static PredicateToken symbol(std::string_view text) {
        PredicateToken token;
        token.type = PredicateToken::Type::symbol;
        token.text = std::string(text);
        return token;
    }

    PredicateToken name() {
        const size_t start = at_;
        while (at_ < text_.size() && continuesName(text_[at_])) ++at_;
        PredicateToken token;
        token.type = PredicateToken::Type::name;
        token.text = std::string(text_.substr(start, at_ - start));
        return token;
    }

    // Reads an unsigned literal; a minus is a symbol of its own, applied later in expression.
    // Digits alone are tried as an integer first, while a fraction or an exponent makes a real, so
    // 1e3 is the real 1000.
    PredicateToken number() {
        const size_t start = at_;
        auto digits = [&] {
            const size_t from = at_;
            while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])))
                ++at_;
            return at_ > from;
        };
        PredicateToken token;
        if (text_.substr(at_, 2) == "0x" || text_.substr(at_, 2) == "0X") {
            at_ += 2;
            const size_t from = at_;
            while (at_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[at_])))
                ++at_;
            uint64_t value = 0;
            auto result = std::from_chars(text_.data() + from, text_.data() + at_, value, 16);
            // Refuses "0x" without digits, values over 64 bits and those above INT64_MAX. Unlike
            // decimal literals, hexadecimal ones do not fall back to a real.
            if (at_ == from || result.ec != std::errc() || value > uint64_t(INT64_MAX))
                throw PredicateSyntaxError{};
            token.type = PredicateToken::Type::integer;
            token.integer = static_cast<int64_t>(value);
            return token;
        }
        digits();
        bool fraction = false;
        if (at_ + 1 < text_.size() && text_[at_] == '.' &&
            std::isdigit(static_cast<unsigned char>(text_[at_ + 1]))) {
            ++at_;
            digits();
            fraction = true;
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            // An exponent mark without digits is handed back. In "12e" the position returns to the
            // "e", and the name check below then refuses the literal.
            const size_t mark = at_;
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (digits())
                fraction = true;
            else
                at_ = mark;
        }
        // Without this "12abc" would become the number 12 and the name abc.
        if (at_ < text_.size() && startsName(text_[at_])) throw PredicateSyntaxError{};
        const std::string_view literal = text_.substr(start, at_ - start);
        // A run of digits that parseInt64 does not accept is tried as a real instead.
        if (!fraction)
            if (auto integer = parseInt64(literal)) {
                token.type = PredicateToken::Type::integer;
                token.integer = *integer;
                return token;
            }
        auto real = parseDouble(literal);
        if (!real) throw PredicateSyntaxError{};
        token.type = PredicateToken::Type::real;
        token.real = *real;
        return token;
    }

    // Starts on the opening quote and ends after the matching one; the other kind of quote is
    // ordinary text in between. Text that ends first throws.
    PredicateToken quoted(char quote) {
        ++at_;
        PredicateToken token;
        token.type = PredicateToken::Type::string;
        while (true) {
            if (at_ >= text_.size()) throw PredicateSyntaxError{};
            const char c = text_[at_++];
            if (c == quote) return token;
            if (c != '\\') {
                token.text += c;
                continue;
            }
            if (at_ >= text_.size()) throw PredicateSyntaxError{};
            const char e = text_[at_++];
            switch (e) {
                case 'n':
                    token.text += '\n';
                    break;
                case 't':
                    token.text += '\t';
                    break;
                case 'r':
                    token.text += '\r';
                    break;
                case 'u': {
                    uint32_t code = 0;
                    auto result =
                        std::from_chars(text_.data() + at_,
                                        text_.data() + std::min(text_.size(), at_ + 4), code, 16);
                    if (result.ec != std::errc() || result.ptr != text_.data() + at_ + 4)
                        throw PredicateSyntaxError{};
                    at_ += 4;
                    appendUtf8(token.text, code);
                    break;
                }
                default:
                    token.text += e;
                    break;
            }
        }
    }

    std::string_view text_;
    size_t at_ = 0;
};

// `token_` is the next unread token and `depth_` the nesting at this moment. After a throw neither
// can be relied on, so a parser serves one text once.
class PredicateParser {
  public:
    explicit PredicateParser(std::string_view text) : lexer_(text) { advance(); }

    PredicateNode parseAll() {
        PredicateNode node = disjunction();
        if (token_.type != PredicateToken::Type::end) throw PredicateSyntaxError{};
        return node;
    }

  private:
    // One level of nesting, refused past the limit.
    class Nesting {
      public:
        explicit Nesting(int& depth) : depth_(depth) {
            if (++depth_ > kMaxPredicateDepth) throw PredicateSyntaxError{};
        }
        ~Nesting() { --depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

      private:
        int& depth_;
    };

    void advance() { token_ = lexer_.next(); }

    PredicateToken take() {
        PredicateToken token = std::move(token_);
        advance();
        return token;
    }

    bool atSymbol(std::string_view text) const {
        return token_.type == PredicateToken::Type::symbol && token_.text == text;
    }
    // A name written after "#" never matches, so "#and" can serve as a key.
    bool atWord(std::string_view upper) const {
        return token_.type == PredicateToken::Type::name && !token_.escaped &&
               sameWord(token_.text, upper);
    }
    void expectSymbol(std::string_view text) {
        if (!atSymbol(text)) throw PredicateSyntaxError{};
        advance();
    }

    static PredicateNode compound(PredicateNode::Compound type, std::vector<PredicateNode> subs) {
        PredicateNode node;
        node.kind = PredicateNode::Kind::compound;
        node.compound = type;
        node.subpredicates = std::move(subs);
        return node;
    }

    // Binds loosest: "a OR b AND c" is a or (b and c). A chain gives one flat node, three operands
    // making three subpredicates, and a lone operand is returned without a wrapper; conjunction
    // works the same way.
    PredicateNode disjunction() {
        std::vector<PredicateNode> subs;
        subs.push_back(conjunction());
        while (atWord("OR") || atSymbol("||")) {
            advance();
            subs.push_back(conjunction());
        }
        if (subs.size() == 1) return std::move(subs.front());
        return compound(PredicateNode::Compound::or_, std::move(subs));
    }

    PredicateNode conjunction() {
        std::vector<PredicateNode> subs;
        subs.push_back(negation());
        while (atWord("AND") || atSymbol("&&")) {
            advance();
            subs.push_back(negation());
        }
        if (subs.size() == 1) return std::move(subs.front());
        return compound(PredicateNode::Compound::and_, std::move(subs));
    }

    // NOT takes only the next operand, since it calls itself and not conjunction: "NOT a AND b" is
    // (not a) and b. All recursion among the predicate methods passes through here, so this one
    // Nesting bounds it.
    PredicateNode negation() {
        Nesting nesting(depth_);
        if (atWord("NOT") || atSymbol("!")) {
            advance();
            std::vector<PredicateNode> subs;
            subs.push_back(negation());
            return compound(PredicateNode::Compound::not_, std::move(subs));
        }
        // A parenthesis here groups predicates only. "(size) > 10" is refused, because inside the
        // group the closing parenthesis comes where an operator is expected.
        if (atSymbol("(")) {
            advance();
            PredicateNode inner = disjunction();
            expectSymbol(")");
            return inner;
        }
        if (atWord("TRUEPREDICATE") || atWord("FALSEPREDICATE")) {
            PredicateNode node;
            node.kind = PredicateNode::Kind::truth;
            // Stored in upper case however it was typed, because convertNode compares the spelling
            // exactly. It must be read before advance replaces the token.
            node.format = atWord("TRUEPREDICATE") ? "TRUEPREDICATE" : "FALSEPREDICATE";
            advance();
            return node;
        }
        return comparison();
    }

    PredicateNode comparison() {
        PredicateComparison c;
        bool none = false;
        if (atWord("ANY") || atWord("SOME")) {
            c.modifier = PredicateComparison::Modifier::any;
            advance();
        } else if (atWord("ALL")) {
            c.modifier = PredicateComparison::Modifier::all;
            advance();
        } else if (atWord("NONE")) {
            // NONE is written as NOT of ANY.
            c.modifier = PredicateComparison::Modifier::any;
            none = true;
            advance();
        }
        c.left = expression();
        c.op = comparisonOperator();
        if (atSymbol("[")) {
            advance();
            // The lexer delivers the letters as one name, so "[cd]" is the name cd and sets both
            // flags; n is accepted and sets none.
            if (token_.type != PredicateToken::Type::name || token_.escaped)
                throw PredicateSyntaxError{};
            for (char letter : token_.text) {
                const char lower = char(std::tolower(static_cast<unsigned char>(letter)));
                if (lower == 'c')
                    c.caseInsensitive = true;
                else if (lower == 'd')
                    c.diacriticInsensitive = true;
                else if (lower != 'n')
                    throw PredicateSyntaxError{};
            }
            advance();
            expectSymbol("]");
        }
        c.right = expression();
        PredicateNode node;
        node.kind = PredicateNode::Kind::comparison;
        node.comparison = std::move(c);
        if (!none) return node;
        std::vector<PredicateNode> subs;
        subs.push_back(std::move(node));
        return compound(PredicateNode::Compound::not_, std::move(subs));
    }

    // The order of the tables has no effect, as the lexer has already told "<" from "<=" and
    // atSymbol compares whole tokens. Words match in upper or lower case.
    PredicateOperator comparisonOperator() {
        using O = PredicateOperator;
        static constexpr std::array<std::pair<std::string_view, O>, 10> kSymbols{{
            {"<", O::lessThan},
            {"<=", O::lessThanOrEqual},
            {"=<", O::lessThanOrEqual},
            {">", O::greaterThan},
            {">=", O::greaterThanOrEqual},
            {"=>", O::greaterThanOrEqual},
            {"=", O::equal},
            {"==", O::equal},
            {"!=", O::notEqual},
            {"<>", O::notEqual},
        }};
        static constexpr std::array<std::pair<std::string_view, O>, 7> kWords{{
            {"BEGINSWITH", O::beginsWith},
            {"ENDSWITH", O::endsWith},
            {"CONTAINS", O::contains},
            {"LIKE", O::like},
            {"MATCHES", O::matches},
            {"IN", O::in},
            {"BETWEEN", O::between},
        }};
        for (const auto& [text, op] : kSymbols)
            if (atSymbol(text)) {
                advance();
                return op;
            }
        for (const auto& [word, op] : kWords)
            if (atWord(word)) {
                advance();
                return op;
            }
        throw PredicateSyntaxError{};
    }

    static PredicateExpression constant(PredicateExpression::Constant value) {
        PredicateExpression e;
        e.kind = PredicateExpression::Kind::constant;
        e.constant = std::move(value);
        return e;
    }
    static PredicateExpression other(std::string text) {
        PredicateExpression e;
        e.kind = PredicateExpression::Kind::other;
        e.text = std::move(text);
        return e;
    }

    // Reads one side of a comparison. It counts nesting itself, because sets and casts recurse
    // through it without passing negation.
    PredicateExpression expression() {
        Nesting nesting(depth_);
        using T = PredicateToken::Type;
        switch (token_.type) {
            case T::string:
                return constant(take().text);
            case T::integer:
                return constant(take().integer);
            case T::real:
                return constant(take().real);
            case T::variable:
                return other("$" + take().text);
            case T::end:
                throw PredicateSyntaxError{};
            case T::symbol:
                break;
            case T::name:
                return named();
        }
        // A minus is allowed only before a number literal. Negating cannot overflow, as an integer
        // token is at most INT64_MAX.
        if (atSymbol("-")) {
            advance();
            if (token_.type == T::integer) return constant(-take().integer);
            if (token_.type == T::real) return constant(-take().real);
            throw PredicateSyntaxError{};
        }
        // The members of a set are parsed for their syntax and then dropped. What remains is the
        // text "{}", which convertComparison refuses because it is no constant.
        if (atSymbol("{")) {
            advance();
            if (!atSymbol("}")) {
                (void)expression();
                while (atSymbol(",")) {
                    advance();
                    (void)expression();
                }
            }
            expectSymbol("}");
            return other("{}");
        }
        throw PredicateSyntaxError{};
    }

    // The words with a meaning are tested before isReserved, which would otherwise refuse them.
    // With "#" in front all of this is skipped and the word starts a key path.
    PredicateExpression named() {
        if (!token_.escaped) {
            if (atWord("NIL") || atWord("NULL")) {
                advance();
                return constant(PredicateNull{});
            }
            if (atWord("TRUE") || atWord("YES") || atWord("FALSE") || atWord("NO")) {
                const bool value = atWord("TRUE") || atWord("YES");
                advance();
                return constant(value);
            }
            if (atWord("SIZE") || atWord("SELF")) {
                const bool size = atWord("SIZE");
                advance();
                return other(size ? "SIZE" : "SELF");
            }
            if (atWord("CAST")) return cast();
            if (isReserved(token_.text)) throw PredicateSyntaxError{};
        }
        PredicateExpression e;
        e.kind = PredicateExpression::Kind::keyPath;
        e.keyPath = take().text;
        // A further part may be a reserved word only when escaped: "file.#size" gives the path
        // "file.size".
        while (atSymbol(".")) {
            advance();
            if (token_.type != PredicateToken::Type::name ||
                (!token_.escaped && isReserved(token_.text)))
                throw PredicateSyntaxError{};
            e.keyPath += "." + take().text;
        }
        return e;
    }

    // CAST(n, "NSDate") is the date n seconds after 1 January 2001 UTC;
    // other casts are expressions without a constant value.
    PredicateExpression cast() {
        advance();
        expectSymbol("(");
        PredicateExpression value = expression();
        expectSymbol(",");
        PredicateExpression type = expression();
        expectSymbol(")");
        // Only a number with the exact type name NSDate becomes a date: 86400 gives 2 January
        // 2001, and -86400, read through the minus in expression, 31 December 2000. Other values
        // and types fall through to the plain CAST expression.
        const std::string* typeName = std::get_if<std::string>(&type.constant);
        if (value.kind == PredicateExpression::Kind::constant &&
            type.kind == PredicateExpression::Kind::constant && typeName && *typeName == "NSDate") {
            if (const int64_t* n = std::get_if<int64_t>(&value.constant))
                return constant(TimePoint::fromReferenceSeconds(double(*n)));
            if (const double* d = std::get_if<double>(&value.constant))
                return constant(TimePoint::fromReferenceSeconds(*d));
        }
        return other("CAST");
    }

    PredicateLexer lexer_;
    PredicateToken token_;
    int depth_ = 0;
};

}  // namespace

// The parser is built inside the try because its constructor already reads a token and can throw.
// Everything is caught, failed allocation included, as an exception escaping a noexcept function
// would end the program.
std::optional<PredicateNode> parsePredicate(std::string_view text) noexcept {
    try {
        return PredicateParser(text).parseAll();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace kel
