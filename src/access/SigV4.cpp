#include "access/SigV4.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <algorithm>
#include <cstdio>

namespace sigv4 {

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// A header value as signed: trimmed, and every run of spaces inside it one space.
QByteArray canonicalValue(const QByteArray& value) {
    const QByteArray trimmed = value.trimmed();
    QByteArray out;
    out.reserve(trimmed.size());
    for (const char c : trimmed)
        if (c != ' ' || !out.endsWith(' '))
            out += c;
    return out;
}

// The headers as signed: names in lower case and sorted, one entry per name, the values of a name
// given more than once joined with "," in the order given.
QList<QPair<QByteArray, QByteArray>>
canonicalHeaders(const QList<QPair<QByteArray, QByteArray>>& given) {
    QList<QPair<QByteArray, QByteArray>> headers;
    headers.reserve(given.size());
    for (const auto& [name, value] : given)
        headers.append({name.toLower(), canonicalValue(value)});
    std::stable_sort(headers.begin(), headers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QPair<QByteArray, QByteArray>> merged;
    for (const auto& [name, value] : headers) {
        if (!merged.isEmpty() && merged.last().first == name)
            merged.last().second += ',' + value;
        else
            merged.append({name, value});
    }
    return merged;
}

} // namespace

QByteArray encode(QStringView text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xf];
        }
    }
    return out;
}

QByteArray canonicalQuery(QList<QPair<QString, QString>> items) {
    // Sorted by the encoded bytes, name first, then value: the order a server computes from the
    // query it received, whatever the order or the UTF-16 form of the items given.
    QList<QPair<QByteArray, QByteArray>> encoded;
    encoded.reserve(items.size());
    for (const auto& [key, value] : items)
        encoded.append({encode(key), encode(value)});
    std::sort(encoded.begin(), encoded.end());
    QByteArray out;
    for (const auto& [key, value] : encoded) {
        if (!out.isEmpty())
            out += '&';
        out += key + '=' + value;
    }
    return out;
}

QByteArray amzDate(const QDateTime& time) {
    const QDateTime utc = time.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02dT%02d%02d%02dZ", d.year(), d.month(), d.day(),
                  t.hour(), t.minute(), t.second());
    return QByteArray(buffer);
}

QByteArray hex(const QByteArray& bytes) {
    return bytes.toHex();
}

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray hmac(const QByteArray& key, const QByteArray& message) {
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

QByteArray emptyPayloadHash() {
    return hex(sha256({}));
}

Signed sign(const Request& request) {
    Signed out;
    out.canonicalQuery = canonicalQuery(request.query);
    out.amzDate = amzDate(request.time);
    const QByteArray dateStamp = out.amzDate.left(8);

    const QList<QPair<QByteArray, QByteArray>> headers = canonicalHeaders(request.headers);
    QByteArray headerLines;
    for (const auto& [name, value] : headers) {
        headerLines += name + ':' + value + '\n';
        if (!out.signedHeaders.isEmpty())
            out.signedHeaders += ';';
        out.signedHeaders += name;
    }

    // Six parts, one line feed between each; the canonical headers end in a line feed of their
    // own, so an empty line stands before the signed-headers line.
    out.canonicalRequest = request.method + '\n' + request.canonicalURI + '\n' +
                           out.canonicalQuery + '\n' + headerLines + '\n' + out.signedHeaders +
                           '\n' + request.payloadHash;

    const QByteArray region = request.region.toUtf8();
    const QByteArray service = request.service.toUtf8();
    out.scope = dateStamp + '/' + region + '/' + service + "/aws4_request";
    out.stringToSign = "AWS4-HMAC-SHA256\n" + out.amzDate + '\n' + out.scope + '\n' +
                       hex(sha256(out.canonicalRequest));

    const QByteArray kDate = hmac("AWS4" + request.secret.toUtf8(), dateStamp);
    const QByteArray kRegion = hmac(kDate, region);
    const QByteArray kService = hmac(kRegion, service);
    const QByteArray kSigning = hmac(kService, "aws4_request");
    out.signature = hex(hmac(kSigning, out.stringToSign));

    out.authorization = "AWS4-HMAC-SHA256 Credential=" + request.accessKey.toUtf8() + '/' +
                        out.scope + ", SignedHeaders=" + out.signedHeaders +
                        ", Signature=" + out.signature;
    return out;
}

} // namespace sigv4
