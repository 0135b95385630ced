#include "exchange/xml_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "exchange/quote.h"
#include "exchange/utf8.h"
#include "exchange/xml_names.h"
#include "platform/text.h"

namespace feedbridge::exchange::internal {

namespace {

using Byte = unsigned char;

// Byte tables. A "plain" byte needs no attention while scanning character
// data: it is copied as it is and cannot end the run or be wrong.
enum class Run { kText, kAttribute, kCdata };

constexpr std::array<bool, 256> plainBytes(Run run) {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = true;
  table['\t'] = true;
  table['\n'] = true;
  table[']'] = false;  // may start "]]>"
  if (run != Run::kCdata) {
    table['<'] = false;
    table['&'] = false;
  }
  if (run == Run::kAttribute) {
    table['"'] = false;
    table['\''] = false;
  }
  return table;
}

constexpr std::array<bool, 256> kPlainText = plainBytes(Run::kText);
constexpr std::array<bool, 256> kPlainAttribute = plainBytes(Run::kAttribute);
constexpr std::array<bool, 256> kPlainCdata = plainBytes(Run::kCdata);

// Bytes that may be part of a name: 1 for the ASCII name characters, 2 for
// every non-ASCII byte (such a name is checked as a whole afterwards), 0 for
// the rest.
constexpr std::array<Byte, 256> kNameByte = [] {
  std::array<Byte, 256> table{};
  for (int c = 0; c < 256; ++c) {
    if (c >= 0x80) {
      table[c] = 2;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == ':' || c == '.' || c == '-') {
      table[c] = 1;
    }
  }
  return table;
}();

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The text of a character in U+ notation with at least four hex digits.
std::string codePointText(char32_t r) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(r));
  return buf;
}

// The value of `param` in the content of an XML declaration: the text in
// quotes right after the first occurrence of param followed by "=", or empty.
std::string_view declarationValue(std::string_view content, std::string_view param) {
  std::string key(param);
  key += '=';
  const std::size_t at = content.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view v = content.substr(at + key.size());
  if (v.empty() || (v[0] != '\'' && v[0] != '"')) return {};
  const std::size_t close = v.find(v[0], 1);
  if (close == std::string_view::npos) return {};
  return v.substr(1, close - 1);
}

// A name split at its colon: prefix and local part. A name with more than one
// colon, or with the colon first or last, has no prefix.
struct SplitName {
  std::string_view prefix;
  std::string_view local;
};

SplitName splitName(std::string_view name) {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon == name.size() - 1 ||
      name.find(':', colon + 1) != std::string_view::npos) {
    return {{}, name};
  }
  return {name.substr(0, colon), name.substr(colon + 1)};
}

enum class TokenKind { kStart, kEnd, kText, kOther };

struct Token {
  TokenKind kind = TokenKind::kOther;
  std::string_view local;
  std::string_view space;
};

// The reader. The tokenizer (next) checks well-formedness and keeps the stack
// of open elements with their namespace bindings; the driver (run) walks the
// document's shape over its tokens and fills the binding.
//
// Errors record the position at which they were found; the line number is
// counted only then, from the line feeds before that position. Where a run
// of character data holds a wrong character, the error is reported at the end
// of the run, and a structural error inside the run (a bad reference, "]]>")
// takes precedence over it.
class Parser {
 public:
  Parser(std::string_view bytes, DocumentBinding* binding)
      : begin_(bytes.data()),
        p_(bytes.data()),
        end_(bytes.data() + bytes.size()),
        binding_(binding) {}

  Error run();

 private:
  bool next(Token* token);
  bool startTag(Token* token);
  bool endTag(Token* token);
  bool processingInstruction();
  bool markup(Token* token);
  bool comment();
  bool directive();
  bool scanText(Run run, char quote, std::string* out);
  bool reference(const Byte** cursor, std::string* out);
  bool readName(std::string_view* name, const char* missing);
  void skipSpace();
  std::string_view translate(SplitName name) const;
  void popElement();

  bool readStruct(bool head);
  bool readField(std::string* slot);
  bool skipElement();

  bool syntaxError(const char* at, std::string text);
  bool syntaxError(const Byte* at, std::string text) {
    return syntaxError(reinterpret_cast<const char*>(at), std::move(text));
  }
  bool unexpectedEof() { return syntaxError(end_, "unexpected EOF"); }
  bool plainError(std::string text);
  Error error() const;

  // Notes a character that XML does not allow, keeping only the first.
  void noteInvalid(bool badUtf8, char32_t rune) {
    if (invalid_ != Invalid::kNone) return;
    invalid_ = badUtf8 ? Invalid::kUtf8 : Invalid::kCharacter;
    invalidRune_ = rune;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  DocumentBinding* binding_;

  struct OpenElement {
    std::string_view raw;  // the name as written in the start tag
    std::string_view local;
    std::string_view space;
    std::size_t bindingMark;
  };
  struct NamespaceBinding {
    std::string_view prefix;
    std::string_view uri;
  };
  std::vector<OpenElement> open_;
  std::vector<NamespaceBinding> bindings_;
  std::deque<std::string> uris_;  // stable storage for binding values
  bool pendingEnd_ = false;       // the last start tag was self-closing

  std::string* collect_ = nullptr;  // where character data goes, if anywhere
  std::string value_;               // the text of the field being read
  std::string scratch_;

  enum class Invalid { kNone, kUtf8, kCharacter };
  Invalid invalid_ = Invalid::kNone;
  char32_t invalidRune_ = 0;

  bool syntax_ = false;
  const char* errorAt_ = nullptr;
  std::string errorText_;
};

bool Parser::syntaxError(const char* at, std::string text) {
  syntax_ = true;
  errorAt_ = at;
  errorText_ = std::move(text);
  return false;
}

bool Parser::plainError(std::string text) {
  syntax_ = false;
  errorText_ = std::move(text);
  return false;
}

Error Parser::error() const {
  if (!syntax_) return Error(errorText_);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(begin_, errorAt_, '\n'));
  return Error("XML syntax error on line " + std::to_string(line) + ": " + errorText_);
}

void Parser::skipSpace() {
  while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\t' || *p_ == '\r')) ++p_;
}

// Reads a name at p_. With no name character there, reports `missing` at p_;
// a name running into the end of the input is an unexpected EOF; a run of
// name bytes that is no XML name is reported with its text.
bool Parser::readName(std::string_view* name, const char* missing) {
  if (p_ == end_) return unexpectedEof();
  const char* start = p_;
  const Byte first = static_cast<Byte>(*p_);
  Byte seen = kNameByte[first];
  if (seen == 0) return syntaxError(p_, missing);
  ++p_;
  while (p_ < end_) {
    const Byte kind = kNameByte[static_cast<Byte>(*p_)];
    if (kind == 0) break;
    seen |= kind;
    ++p_;
  }
  if (p_ == end_) return unexpectedEof();
  *name = std::string_view(start, p_ - start);
  // An ASCII run of name bytes is a name when its first byte may start one.
  const bool valid = (seen & 2) == 0
                         ? ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') ||
                            first == '_' || first == ':')
                         : isXmlName(*name);
  if (!valid) return syntaxError(p_, "invalid XML name: " + std::string(*name));
  return true;
}

// The namespace of an element name: the URI bound to its prefix (or the
// default namespace when it has none); an unbound prefix stands for itself.
std::string_view Parser::translate(SplitName name) const {
  if (bindings_.empty()) return name.prefix == "xml" ? kXmlNamespace : name.prefix;
  if (name.prefix == "xmlns") return name.prefix;
  if (name.prefix == "xml") return kXmlNamespace;
  if (name.prefix.empty() && name.local == "xmlns") return {};
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
    if (it->prefix == name.prefix) return it->uri;
  }
  return name.prefix;
}

void Parser::popElement() {
  bindings_.resize(open_.back().bindingMark);
  open_.pop_back();
}

bool Parser::next(Token* token) {
  if (pendingEnd_) {
    // The end half of a self-closing element: same name and bindings.
    pendingEnd_ = false;
    token->kind = TokenKind::kEnd;
    token->local = open_.back().local;
    token->space = open_.back().space;
    popElement();
    return true;
  }
  if (p_ == end_) {
    if (!open_.empty()) return unexpectedEof();
    return plainError("EOF");
  }
  if (*p_ != '<') {
    token->kind = TokenKind::kText;
    return scanText(Run::kText, 0, collect_);
  }
  ++p_;
  if (p_ == end_) return unexpectedEof();
  switch (*p_) {
    case '/':
      ++p_;
      return endTag(token);
    case '?':
      ++p_;
      token->kind = TokenKind::kOther;
      return processingInstruction();
    case '!':
      ++p_;
      return markup(token);
    default:
      return startTag(token);
  }
}

bool Parser::startTag(Token* token) {
  std::string_view name;
  if (!readName(&name, "expected element name after <")) return false;
  const std::size_t mark = bindings_.size();
  bool empty = false;
  for (;;) {
    skipSpace();
    if (p_ == end_) return unexpectedEof();
    const char b = *p_++;
    if (b == '/') {
      if (p_ == end_) return unexpectedEof();
      if (*p_++ != '>') return syntaxError(p_, "expected /> in element");
      empty = true;
      break;
    }
    if (b == '>') break;
    --p_;
    std::string_view attribute;
    if (!readName(&attribute, "expected attribute name in element")) return false;
    const SplitName split = splitName(attribute);
    skipSpace();
    if (p_ == end_) return unexpectedEof();
    if (*p_++ != '=') return syntaxError(p_, "attribute name without = in element");
    skipSpace();
    if (p_ == end_) return unexpectedEof();
    const char quote = *p_++;
    if (quote != '"' && quote != '\'') {
      return syntaxError(p_, "unquoted or missing attribute value in element");
    }
    // Attributes are ignored, except that xmlns and xmlns:prefix bind
    // namespaces for this element and everything inside it.
    const bool binds = split.prefix == "xmlns" || (split.prefix.empty() && split.local == "xmlns");
    if (!binds) {
      if (!scanText(Run::kAttribute, quote, nullptr)) return false;
      continue;
    }
    scratch_.clear();
    if (!scanText(Run::kAttribute, quote, &scratch_)) return false;
    uris_.push_back(scratch_);
    bindings_.push_back({split.prefix.empty() ? std::string_view() : split.local, uris_.back()});
  }
  const SplitName split = splitName(name);
  token->kind = TokenKind::kStart;
  token->local = split.local;
  token->space = translate(split);
  open_.push_back({name, token->local, token->space, mark});
  pendingEnd_ = empty;
  return true;
}

bool Parser::endTag(Token* token) {
  // The usual case: the end tag repeats the open element's name as written,
  // so it is a valid name that translates to the same namespace.
  if (!open_.empty()) {
    const OpenElement& top = open_.back();
    const std::size_t n = top.raw.size();
    if (static_cast<std::size_t>(end_ - p_) > n && std::memcmp(p_, top.raw.data(), n) == 0 &&
        kNameByte[static_cast<Byte>(p_[n])] == 0) {
      p_ += n;
      skipSpace();
      if (p_ == end_) return unexpectedEof();
      if (*p_++ != '>') {
        return syntaxError(p_, "invalid characters between </" + std::string(top.local) + " and >");
      }
      token->kind = TokenKind::kEnd;
      token->local = top.local;
      token->space = top.space;
      popElement();
      return true;
    }
  }
  std::string_view name;
  if (!readName(&name, "expected element name after </")) return false;
  const SplitName split = splitName(name);
  skipSpace();
  if (p_ == end_) return unexpectedEof();
  if (*p_++ != '>') {
    return syntaxError(p_, "invalid characters between </" + std::string(split.local) + " and >");
  }
  const std::string_view space = translate(split);
  if (open_.empty()) {
    return syntaxError(p_, "unexpected end element </" + std::string(split.local) + ">");
  }
  const OpenElement& top = open_.back();
  if (top.local != split.local) {
    return syntaxError(p_, "element <" + std::string(top.local) + "> closed by </" +
                               std::string(split.local) + ">");
  }
  if (top.space != space) {
    return syntaxError(p_, "element <" + std::string(top.local) + "> in space " +
                               std::string(top.space) + " closed by </" + std::string(split.local) +
                               "> in space " + std::string(space));
  }
  token->kind = TokenKind::kEnd;
  token->local = split.local;
  token->space = space;
  popElement();
  return true;
}

// After "<?": target, blanks, content up to the first "?>". An XML
// declaration anywhere is checked for its version and encoding.
bool Parser::processingInstruction() {
  std::string_view target;
  if (!readName(&target, "expected target name after <?")) return false;
  skipSpace();
  const char* close = nullptr;
  for (const char* s = p_; s < end_; ++s) {
    s = static_cast<const char*>(std::memchr(s, '?', end_ - s));
    if (s == nullptr || s + 1 >= end_) break;
    if (s[1] == '>') {
      close = s;
      break;
    }
  }
  if (close == nullptr) {
    p_ = end_;
    return unexpectedEof();
  }
  const std::string_view content(p_, close - p_);
  p_ = close + 2;
  if (target != "xml") return true;
  const std::string_view version = declarationValue(content, "version");
  if (!version.empty() && version != "1.0") {
    return plainError("xml: unsupported version " + quotedText(version) +
                      "; only version 1.0 is supported");
  }
  const std::string_view encoding = declarationValue(content, "encoding");
  if (!encoding.empty() && !platform::equalsIgnoringAsciiCase(encoding, "utf-8")) {
    return plainError("xml: encoding " + quotedText(encoding) +
                      " declared but Decoder.CharsetReader is nil");
  }
  return true;
}

// After "<!": a comment, a CDATA section or a directive.
bool Parser::markup(Token* token) {
  token->kind = TokenKind::kOther;
  if (p_ == end_) return unexpectedEof();
  const char b = *p_++;
  if (b == '-') {
    if (p_ == end_) return unexpectedEof();
    if (*p_++ != '-') return syntaxError(p_, "invalid sequence <!- not part of <!--");
    return comment();
  }
  if (b == '[') {
    for (const char want : std::string_view("CDATA[")) {
      if (p_ == end_) return unexpectedEof();
      if (*p_++ != want) return syntaxError(p_, "invalid <![ sequence");
    }
    token->kind = TokenKind::kText;
    return scanText(Run::kCdata, 0, collect_);
  }
  return directive();
}

// After "<!--": the comment ends at the first "--", which must be followed
// by ">".
bool Parser::comment() {
  for (const char* s = p_; s < end_; ++s) {
    s = static_cast<const char*>(std::memchr(s, '-', end_ - s));
    if (s == nullptr || s + 1 >= end_) break;
    if (s[1] != '-') continue;
    if (s + 2 >= end_) break;
    p_ = s + 3;
    if (s[2] != '>') return syntaxError(p_, "invalid sequence \"--\" not allowed in comments");
    return true;
  }
  p_ = end_;
  return unexpectedEof();
}

// After "<!" and its first character, which is taken as content and never
// as a quote or bracket: a directive such as a document type
// declaration, up to the ">" that closes it. Quoted text and comments inside
// do not count; other "<" and ">" nest. Its content is not examined.
bool Parser::directive() {
  char inQuote = 0;
  int depth = 0;
  for (;;) {
    if (p_ == end_) return unexpectedEof();
    char b = *p_++;
    if (inQuote == 0 && b == '>' && depth == 0) return true;
    for (;;) {  // may run again for a byte read while looking for "<!--"
      if (b == inQuote) {
        inQuote = 0;
      } else if (inQuote != 0) {
        // inside quotes
      } else if (b == '\'' || b == '"') {
        inQuote = b;
      } else if (b == '>') {
        --depth;
      } else if (b == '<') {
        bool isComment = true;
        for (const char want : std::string_view("!--")) {
          if (p_ == end_) return unexpectedEof();
          b = *p_++;
          if (b != want) {
            isComment = false;
            break;
          }
        }
        if (!isComment) {
          ++depth;
          continue;  // handle the byte that broke "<!--" like any other
        }
        char b0 = 0;
        char b1 = 0;
        for (;;) {
          if (p_ == end_) return unexpectedEof();
          b = *p_++;
          if (b0 == '-' && b1 == '-' && b == '>') break;
          b0 = b1;
          b1 = b;
        }
      }
      break;
    }
  }
}

// Scans a run of character data at p_: text up to the next "<" (not
// consumed) or the end of the input; an attribute value up to its closing
// quote (consumed); a CDATA section up to "]]>" (consumed). References are
// replaced (not in CDATA), CR LF and CR become LF, and the decoded text is
// appended to *out when out is not null.
bool Parser::scanText(Run run, char quote, std::string* out) {
  const std::array<bool, 256>& plain =
      run == Run::kText ? kPlainText : (run == Run::kAttribute ? kPlainAttribute : kPlainCdata);
  const auto* q = reinterpret_cast<const Byte*>(p_);
  const auto* end = reinterpret_cast<const Byte*>(end_);
  const Byte* segment = q;  // start of the bytes not yet appended to out
  invalid_ = Invalid::kNone;
  auto flush = [&](const Byte* upTo) {
    if (out != nullptr && upTo != segment) {
      out->append(reinterpret_cast<const char*>(segment), upTo - segment);
    }
  };
  for (;;) {
    while (q < end && plain[*q]) ++q;
    if (q == end) {
      flush(q);
      p_ = end_;
      if (run == Run::kCdata) return syntaxError(end_, "unexpected EOF in CDATA section");
      break;  // the end of the input ends text and attribute values alike
    }
    const Byte b = *q;
    if (b == '<') {
      if (run == Run::kAttribute) return syntaxError(q + 1, "unescaped < inside quoted string");
      flush(q);
      p_ = reinterpret_cast<const char*>(q);
      break;
    }
    if (b == '"' || b == '\'') {
      if (b == static_cast<Byte>(quote)) {
        flush(q);
        p_ = reinterpret_cast<const char*>(q + 1);
        break;
      }
      ++q;
      continue;
    }
    if (b == ']') {
      if (end - q >= 3 && q[1] == ']' && q[2] == '>') {
        if (run != Run::kCdata) return syntaxError(q + 3, "unescaped ]]> not in CDATA section");
        flush(q);
        p_ = reinterpret_cast<const char*>(q + 3);
        break;
      }
      ++q;
      continue;
    }
    if (b == '\r') {
      flush(q);
      if (out != nullptr) out->push_back('\n');
      ++q;
      if (q < end && *q == '\n') ++q;
      segment = q;
      continue;
    }
    if (b == '&') {
      flush(q);
      if (!reference(&q, out)) return false;
      segment = q;
      continue;
    }
    if (b < 0x80) {  // a control character other than tab and line feed
      noteInvalid(false, b);
      ++q;
      continue;
    }
    char32_t rune = 0;
    const int width = decodeRune(q, end, &rune);
    if (rune == kRuneError && width == 1) {
      noteInvalid(true, rune);
    } else if (!isInCharacterRange(rune)) {
      noteInvalid(false, rune);
    }
    q += width;
  }
  switch (invalid_) {
    case Invalid::kNone:
      return true;
    case Invalid::kUtf8:
      return syntaxError(p_, "invalid UTF-8");
    case Invalid::kCharacter:
      break;
  }
  return syntaxError(p_, "illegal character code " + codePointText(invalidRune_));
}

// A reference at *cursor ("&"): one of the five predefined entities or a
// character reference. Appends its character to *out (when not null) and
// moves the cursor past it.
bool Parser::reference(const Byte** cursor, std::string* out) {
  const Byte* q = *cursor;
  const auto* end = reinterpret_cast<const Byte*>(end_);
  const Byte* amp = q++;
  auto invalidEntity = [&](bool semicolon) {
    std::string text = "invalid character entity ";
    text.append(reinterpret_cast<const char*>(amp), q - amp);
    if (!semicolon) text += " (no semicolon)";
    return syntaxError(q, std::move(text));
  };
  if (q == end) return unexpectedEof();
  Byte b = *q++;
  char buf[4];
  std::string_view replacement;
  if (b == '#') {
    if (q == end) return unexpectedEof();
    b = *q++;
    int base = 10;
    if (b == 'x') {
      base = 16;
      if (q == end) return unexpectedEof();
      b = *q++;
    }
    std::uint32_t n = 0;
    bool tooBig = false;
    bool any = false;
    for (;;) {
      int digit = -1;
      if (b >= '0' && b <= '9') {
        digit = b - '0';
      } else if (base == 16 && b >= 'a' && b <= 'f') {
        digit = b - 'a' + 10;
      } else if (base == 16 && b >= 'A' && b <= 'F') {
        digit = b - 'A' + 10;
      }
      if (digit < 0) break;
      any = true;
      if (!tooBig) {
        n = n * base + digit;
        if (n > 0x10FFFF) tooBig = true;
      }
      if (q == end) return unexpectedEof();
      b = *q++;
    }
    if (b != ';') {
      --q;
      return invalidEntity(false);
    }
    if (!any || tooBig) return invalidEntity(true);
    char32_t rune = n;
    // A surrogate is no character either: refused like &#x1;, its text
    // held as U+FFFD until then, never as bytes that are no UTF-8.
    if (!isInCharacterRange(rune)) noteInvalid(false, rune);
    const bool surrogate = rune >= 0xD800 && rune <= 0xDFFF;
    replacement = std::string_view(buf, encodeRune(surrogate ? kRuneError : rune, buf));
  } else {
    --q;
    const Byte* name = q;
    if (kNameByte[*q]) {
      ++q;
      while (q < end && kNameByte[*q]) ++q;
      if (q == end) return unexpectedEof();
    }
    const std::string_view entity(reinterpret_cast<const char*>(name), q - name);
    b = *q++;
    if (b != ';') {
      --q;
      return invalidEntity(false);
    }
    if (entity == "lt") {
      replacement = "<";
    } else if (entity == "gt") {
      replacement = ">";
    } else if (entity == "amp") {
      replacement = "&";
    } else if (entity == "apos") {
      replacement = "'";
    } else if (entity == "quot") {
      replacement = "\"";
    } else {
      return invalidEntity(true);
    }
  }
  if (out != nullptr) out->append(replacement);
  *cursor = q;
  return true;
}

bool Parser::skipElement() {
  std::size_t depth = 0;
  Token token;
  for (;;) {
    if (!next(&token)) return false;
    if (token.kind == TokenKind::kStart) {
      ++depth;
    } else if (token.kind == TokenKind::kEnd) {
      if (depth == 0) return true;
      --depth;
    }
  }
}

// The text of a field element: its own character data, without that of
// nested elements. The field is set only when the element's end tag is read.
bool Parser::readField(std::string* slot) {
  value_.clear();
  Token token;
  for (;;) {
    collect_ = &value_;
    const bool ok = next(&token);
    collect_ = nullptr;
    if (!ok) return false;
    if (token.kind == TokenKind::kEnd) {
      slot->assign(value_);
      return true;
    }
    if (token.kind == TokenKind::kStart && !skipElement()) return false;
  }
}

// The children of a "Head" or "Record" element.
bool Parser::readStruct(bool head) {
  Token token;
  for (;;) {
    if (!next(&token)) return false;
    if (token.kind == TokenKind::kEnd) return true;
    if (token.kind != TokenKind::kStart) continue;
    std::string* slot =
        head ? binding_->headField(token.local) : binding_->recordField(token.local);
    if (slot == nullptr ? !skipElement() : !readField(slot)) return false;
  }
}

Error Parser::run() {
  Token token;
  do {
    if (!next(&token)) return error();
  } while (token.kind != TokenKind::kStart);
  if (token.local != "DataXML") {
    return Error("expected element type <DataXML> but have <" + std::string(token.local) + ">");
  }
  binding_->setRootName(token.space, token.local);
  for (;;) {
    if (!next(&token)) return error();
    if (token.kind == TokenKind::kEnd) return Error();  // the root is closed: stop here
    if (token.kind != TokenKind::kStart) continue;
    if (token.local == "Head") {
      if (!readStruct(true)) return error();
    } else if (token.local == "Record") {
      binding_->beginRecord();
      if (!readStruct(false)) {
        binding_->dropRecord();
        return error();
      }
    } else if (!skipElement()) {
      return error();
    }
  }
}

}  // namespace

Error readExchange(std::string_view bytes, DocumentBinding* binding) {
  Parser parser(bytes, binding);
  return parser.run();
}

}  // namespace feedbridge::exchange::internal
