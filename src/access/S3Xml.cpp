#include "access/S3Xml.h"

#include "access/Sizes.h"

#include <QByteArrayView>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Reads exactly `count` ASCII digits at `pos`, advancing it; -1 when they are not all there.
int digits(QStringView text, qsizetype& pos, int count) {
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        if (!isDigit(c))
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    pos += count;
    return value;
}

bool expect(QStringView text, qsizetype& pos, char16_t c) {
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

const QByteArray replacement = QByteArrayLiteral("\xEF\xBF\xBD"); // U+FFFD in UTF-8

// The characters XML 1.0 allows.
bool xmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the well-formed UTF-8 sequence at `pos` and its character; 0 when the bytes
// there are not one (a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate, a value past U+10FFFF).
int utf8At(const QByteArray& text, qsizetype pos, char32_t& c) {
    const auto byte = [&text](qsizetype i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    int length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > text.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

// The length of the character reference ("&#65;", "&#x41;") at `pos`, with the character it
// names in `c` (past U+10FFFF when the number is larger); 0 when no whole reference is there.
qsizetype referenceAt(const QByteArray& text, qsizetype pos, char32_t& c) {
    qsizetype i = pos + 2; // past "&#"
    const bool hex = i < text.size() && text[i] == 'x';
    if (hex)
        ++i;
    const qsizetype first = i;
    c = 0;
    for (; i < text.size(); ++i) {
        const char d = text[i];
        int digit = -1;
        if (d >= '0' && d <= '9')
            digit = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
            digit = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
            digit = d - 'A' + 10;
        if (digit < 0)
            break;
        if (c <= 0x10FFFF) // beyond that it is no character, however large it grows
            c = c * (hex ? 16 : 10) + char32_t(digit);
    }
    if (i == first || i >= text.size() || text[i] != ';')
        return 0;
    return i + 1 - pos;
}

// True when the body is not UTF-8: it starts with a byte-order mark of UTF-16 or UTF-32, with
// a NUL among its first bytes (UTF-16 or UTF-32 without a mark), or its XML declaration names
// another encoding.
bool otherEncoding(const QByteArray& body) {
    if (body.startsWith("\xFE\xFF") || body.startsWith("\xFF\xFE") || body.left(4).contains('\0'))
        return true;
    const QByteArray head = body.startsWith("\xEF\xBB\xBF") ? body.mid(3) : body;
    if (!head.startsWith("<?xml"))
        return false;
    const qsizetype end = head.indexOf("?>");
    const QByteArray declaration = head.left(end < 0 ? head.size() : end);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return false;
    qsizetype i = at + 8;
    while (i < declaration.size() && (declaration[i] == ' ' || declaration[i] == '='))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return true; // an encoding declared in a way that cannot be read: not known to be UTF-8
    const qsizetype close = declaration.indexOf(declaration[i], i + 1);
    if (close < 0)
        return true;
    return declaration.mid(i + 1, close - i - 1).toLower() != "utf-8";
}

} // namespace

QByteArray S3XML::lenient(const QByteArray& body) {
    if (otherEncoding(body))
        return body;
    // Inside a comment or a CDATA section a reference is plain text, kept as it is.
    enum class Mode { markup, comment, cdata };
    Mode mode = Mode::markup;
    QByteArray out;
    out.reserve(body.size());
    qsizetype pos = 0;
    const auto copy = [&out, &body, &pos](qsizetype length) {
        out.append(QByteArrayView(body).sliced(pos, length));
        pos += length;
    };
    while (pos < body.size()) {
        const QByteArrayView rest = QByteArrayView(body).sliced(pos);
        if (mode == Mode::markup && rest.startsWith("<!--")) {
            mode = Mode::comment;
            copy(4);
            continue;
        }
        if (mode == Mode::markup && rest.startsWith("<![CDATA[")) {
            mode = Mode::cdata;
            copy(9);
            continue;
        }
        if ((mode == Mode::comment && rest.startsWith("-->")) ||
            (mode == Mode::cdata && rest.startsWith("]]>"))) {
            mode = Mode::markup;
            copy(3);
            continue;
        }
        char32_t c = 0;
        if (mode == Mode::markup && rest.startsWith("&#")) {
            const qsizetype length = referenceAt(body, pos, c);
            if (length > 0 && xmlChar(c)) {
                copy(length);
                continue;
            }
            if (length > 0) {
                out.append(replacement);
                pos += length;
                continue;
            }
        }
        const int length = utf8At(body, pos, c);
        if (length > 0 && xmlChar(c)) {
            copy(length);
            continue;
        }
        out.append(replacement);
        pos += std::max(length, 1);
    }
    return out;
}

void S3XML::parse(const QByteArray& body) {
    QXmlStreamReader reader(lenient(body));
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            startElement(reader.qualifiedName().toString());
            break;
        case QXmlStreamReader::Characters:
            characters(reader.text());
            break;
        case QXmlStreamReader::EndElement:
            endElement(reader.qualifiedName().toString());
            break;
        default:
            break;
        }
    }
    // reader.hasError(): the parse stopped at a fault; what was collected stands.
    m_wellFormed = !reader.hasError();
}

void S3XML::startElement(const QString& name) {
    if (m_stack.isEmpty() && m_root.isEmpty())
        m_root = name;
    m_stack.append(name);
    m_text.clear();
    if (name == u"Contents") {
        m_key.clear();
        m_size = 0;
        m_modified.reset();
    }
}

void S3XML::characters(QStringView piece) {
    m_text += piece;
}

void S3XML::endElement(const QString& name) {
    const QString parent = m_stack.size() >= 2 ? m_stack.at(m_stack.size() - 2) : QString();
    if (name == u"Key" && parent == u"Contents") {
        m_key = m_text;
    } else if (name == u"Size" && parent == u"Contents") {
        m_size = sizes::fromText(m_text);
    } else if (name == u"LastModified" && parent == u"Contents") {
        m_modified = parseDate(m_text);
    } else if (name == u"Prefix" && parent == u"CommonPrefixes") {
        m_page.prefixes.append(m_text);
    } else if (name == u"Contents") {
        m_page.objects.push_back(S3Object{m_key, m_size, m_modified});
    } else if (name == u"IsTruncated") {
        m_page.truncated = m_text == u"true";
    } else if (name == u"NextContinuationToken") {
        m_page.next = m_text;
    } else if (name == u"Message" && parent == u"Error") {
        m_errorMessage = m_text;
    }
    if (!m_stack.isEmpty())
        m_stack.removeLast();
    m_text.clear();
}

std::optional<QDateTime> S3XML::parseDate(QStringView text) {
    qsizetype pos = 0;
    const int year = digits(text, pos, 4);
    if (year < 0 || !expect(text, pos, u'-'))
        return std::nullopt;
    const int month = digits(text, pos, 2);
    if (month < 0 || !expect(text, pos, u'-'))
        return std::nullopt;
    const int day = digits(text, pos, 2);
    if (day < 0 || !expect(text, pos, u'T'))
        return std::nullopt;
    const int hour = digits(text, pos, 2);
    if (hour < 0 || !expect(text, pos, u':'))
        return std::nullopt;
    const int minute = digits(text, pos, 2);
    if (minute < 0 || !expect(text, pos, u':'))
        return std::nullopt;
    const int second = digits(text, pos, 2);
    if (second < 0 || !expect(text, pos, u'.'))
        return std::nullopt;

    // At least one fraction digit; milliseconds are kept, finer digits dropped.
    int msec = 0;
    int fractionDigits = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        if (fractionDigits < 3)
            msec = msec * 10 + (text[pos].unicode() - u'0');
        ++fractionDigits;
        ++pos;
    }
    if (fractionDigits == 0)
        return std::nullopt;
    for (int i = fractionDigits; i < 3; ++i)
        msec *= 10;

    int offsetSeconds = 0;
    if (expect(text, pos, u'Z')) {
        // UTC
    } else if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        const int sign = text[pos] == u'+' ? 1 : -1;
        ++pos;
        const int offsetHour = digits(text, pos, 2);
        if (offsetHour < 0 || offsetHour > 23 || !expect(text, pos, u':'))
            return std::nullopt;
        const int offsetMinute = digits(text, pos, 2);
        if (offsetMinute < 0 || offsetMinute > 59)
            return std::nullopt;
        offsetSeconds = sign * (offsetHour * 3600 + offsetMinute * 60);
    } else {
        return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;

    const QDate date(year, month, day);
    // QTime refuses hours past 23, minutes and seconds past 59.
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}
