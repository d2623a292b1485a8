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
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray out;
    for (const auto& [key, value] : items) {
        if (!out.isEmpty())
            out += '&';
        out += encode(key) + '=' + encode(value);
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

    QList<QPair<QByteArray, QByteArray>> headers;
    headers.reserve(request.headers.size());
    for (const auto& [name, value] : request.headers)
        headers.append({name.toLower(), value});
    std::stable_sort(headers.begin(), headers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray canonicalHeaders;
    for (const auto& [name, value] : headers) {
        canonicalHeaders += name + ':' + value + '\n';
        if (!out.signedHeaders.isEmpty())
            out.signedHeaders += ';';
        out.signedHeaders += name;
    }

    // Six parts, one line feed between each; the canonical headers end in a line feed of their
    // own, so an empty line stands before the signed-headers line.
    out.canonicalRequest = request.method + '\n' + request.canonicalURI + '\n' +
                           out.canonicalQuery + '\n' + canonicalHeaders + '\n' + out.signedHeaders +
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
