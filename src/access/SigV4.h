#pragma once

// AWS Signature Version 4, the request signing R2's S3 endpoint expects. Everything here is a
// pure function of its inputs: no clock, no network, no state.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

namespace sigv4 {

// What one request is signed over.
struct Request {
    QByteArray method;                    // "GET"
    QByteArray canonicalURI;              // the path, already percent-encoded
    QList<QPair<QString, QString>> query; // plain (not encoded) items, in any order
    // Every header here is signed: names in any case (a name given twice is one line, its values
    // joined with ","), values trimmed with each run of spaces made one.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray payloadHash; // lower-case hex SHA-256 of the body
    QDateTime time;         // the one instant of the request
    QString region;
    QString service;
    QString accessKey;
    QString secret;
};

// Every intermediate text of the signature, and the Authorization header value built from it.
struct Signed {
    QByteArray canonicalQuery;
    QByteArray canonicalRequest;
    QByteArray stringToSign;
    QByteArray scope;         // dateStamp/region/service/aws4_request
    QByteArray amzDate;       // yyyyMMddTHHmmssZ in UTC
    QByteArray signedHeaders; // lower-case names joined with ";"
    QByteArray signature;
    QByteArray authorization;
};

Signed sign(const Request& request);

// Percent-encoding of SigV4: the UTF-8 bytes A-Z a-z 0-9 - . _ ~ stay, every other byte becomes
// %XX with upper-case hex digits ("/" included).
QByteArray encode(QStringView text);

// encode(key)=encode(value) joined with "&", the items sorted by their encoded key, then by
// their encoded value, comparing bytes.
QByteArray canonicalQuery(QList<QPair<QString, QString>> items);

// The instant in UTC as yyyyMMddTHHmmssZ, written with ASCII digits whatever the locale.
QByteArray amzDate(const QDateTime& time);

// Lower-case hexadecimal, two digits per byte.
QByteArray hex(const QByteArray& bytes);
QByteArray sha256(const QByteArray& bytes);
QByteArray hmac(const QByteArray& key, const QByteArray& message);

// hex(SHA-256) of the empty body.
QByteArray emptyPayloadHash();

} // namespace sigv4
