#include "access/S3Xml.h"

#include <QXmlStreamReader>

#include <charconv>
#include <cmath>
#include <string>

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

} // namespace

void S3XML::parse(const QByteArray& body) {
    QXmlStreamReader reader(body);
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
        m_size = parseSize(m_text);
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

double S3XML::parseSize(QStringView text) {
    // [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?
    qsizetype pos = 0;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-'))
        ++pos;
    qsizetype mantissa = 0;
    while (pos < text.size() && isDigit(text[pos]))
        ++pos, ++mantissa;
    if (pos < text.size() && text[pos] == u'.') {
        ++pos;
        while (pos < text.size() && isDigit(text[pos]))
            ++pos, ++mantissa;
    }
    if (mantissa == 0)
        return 0;
    if (pos < text.size() && (text[pos] == u'e' || text[pos] == u'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-'))
            ++pos;
        qsizetype exponent = 0;
        while (pos < text.size() && isDigit(text[pos]))
            ++pos, ++exponent;
        if (exponent == 0)
            return 0;
    }
    if (pos != text.size())
        return 0;

    // Only ASCII is left; from_chars takes no leading "+".
    std::string ascii = text.toLatin1().toStdString();
    if (ascii.front() == '+')
        ascii.erase(0, 1);
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        return 0;
    return value;
}
