/*
 * Turns the HTTP requests that reach the fake's server into S3 answers, through a responder that
 * calls answer(). A request first has its signature computed again and compared; then its path and
 * query are read as a listing, which is recorded and answered with a page built from the in-memory
 * buckets or with the override a test has set. Refusals and unknown buckets return before that
 * recording, so overrides, holds and delays touch only accepted listings. Paging keeps no state
 * between requests: the continuation token alone says where the next page begins.
 */
#include "support/FakeS3.h"

#include "access/SigV4.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace {

ScriptedReply xml(int status, const QByteArray& body) {
    return ScriptedReply::text(status, R"(<?xml version="1.0" encoding="UTF-8"?>)" + body,
                               "application/xml");
}

ScriptedReply s3Error(int status, const QByteArray& code, const QByteArray& message) {
    return xml(status,
               "<Error><Code>" + code + "</Code><Message>" + message + "</Message></Error>");
}

QByteArray escaped(const QByteArray& utf8) {
    return QString::fromUtf8(utf8).toHtmlEscaped().toUtf8();
}

// The query items as a server reads them: split at "&" and "=", then percent-decoded.
QList<QPair<QString, QString>> queryItems(const QByteArray& query) {
    QList<QPair<QString, QString>> items;
    // Splitting an empty array still gives one empty part, which would become an item with an
    // empty key and enter the signature check.
    if (query.isEmpty())
        return items;
    for (const QByteArray& part : query.split('&')) {
        // The first "=" divides, so the padding of a base64 token stays in its value. Decoding
        // comes after the split, so a "%26" inside a value is not taken for a separator.
        const qsizetype eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        items.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return items;
}

std::optional<QString> item(const QList<QPair<QString, QString>>& items, const QString& key) {
    for (const auto& [k, v] : items)
        if (k == key)
            return v;
    return std::nullopt;
}

// "Credential=...", "SignedHeaders=...", "Signature=..." of an Authorization value.
QByteArray field(const QByteArray& authorization, const QByteArray& name) {
    // Skips the scheme word up to the first space. A missing field gives an empty array, which
    // then fails the comparisons in signatureProblem().
    for (QByteArray part : authorization.mid(authorization.indexOf(' ') + 1).split(',')) {
        part = part.trimmed();
        if (part.startsWith(name + '='))
            return part.mid(name.size() + 1);
    }
    return {};
}

} // namespace

FakeS3::FakeS3(QString accessKey, QString secret)
    : m_accessKey(std::move(accessKey))
    , m_secret(std::move(secret)) {
    // m_http is destroyed after the members declared below it. ~FakeServer drops this responder
    // before it waits for outstanding requests, so the wait does not run it on members already
    // gone.
    m_http.setResponder([this](const RecordedRequest& r) { return answer(r); });
}

void FakeS3::addBucket(const QString& bucket) {
    m_buckets[bucket];
}

void FakeS3::put(const QString& bucket, const QString& key, double size) {
    m_buckets[bucket][key.toUtf8()] = size;
}

void FakeS3::putMany(const QString& bucket, const QString& keyPrefix, int count, double size) {
    Bucket& b = m_buckets[bucket];
    // Zero padding makes number order equal the map's byte order: 9 becomes "000009" and stands
    // before "000010". This holds up to 999999.
    for (int i = 0; i < count; ++i)
        b[(keyPrefix + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))).toUtf8()] = size;
}

void FakeS3::fail(int status, const QByteArray& code, const QByteArray& message) {
    answerWith(s3Error(status, code, message));
}

void FakeS3::answerWith(ScriptedReply reply, std::function<bool(const S3Listing&)> when) {
    m_override = std::move(reply);
    m_overrideWhen = std::move(when);
}

int FakeS3::countListings(const std::function<bool(const S3Listing&)>& match) const {
    return static_cast<int>(std::count_if(m_listings.cbegin(), m_listings.cend(), match));
}

std::optional<std::pair<QByteArray, QByteArray>>
FakeS3::signatureProblem(const RecordedRequest& r) const {
    const QByteArray mismatch = "The request signature we calculated does not match the signature "
                                "you provided. Check your secret access key and signing method.";
    const QByteArray authorization = r.header("authorization");
    if (!authorization.startsWith("AWS4-HMAC-SHA256 "))
        return std::make_pair(QByteArray("AccessDenied"), QByteArray("Access Denied"));

    // The parts are key, date, region, service and a fixed ending. The key is compared before
    // anything is computed, so an unknown key gets its own error code, while a wrong secret shows
    // only in the last comparison.
    const QList<QByteArray> credential = field(authorization, "Credential").split('/');
    const QByteArray date = r.header("x-amz-date");
    if (credential.size() != 5 || credential[0] != m_accessKey.toUtf8())
        return std::make_pair(QByteArray("InvalidAccessKeyId"),
                              QByteArray("The AWS Access Key Id you provided does not exist in "
                                         "our records."));
    if (credential[1] != date.left(8) || credential[2] != "auto" || credential[3] != "s3" ||
        credential[4] != "aws4_request")
        return std::make_pair(QByteArray("SignatureDoesNotMatch"), mismatch);

    // The host and the date must be among the signed headers; the payload hash must be the
    // body's.
    const QByteArray signedHeaders = field(authorization, "SignedHeaders");
    const QList<QByteArray> names = signedHeaders.split(';');
    const QByteArray payloadHash = r.header("x-amz-content-sha256");
    if (!names.contains("host") || !names.contains("x-amz-date") ||
        payloadHash != sigv4::hex(sigv4::sha256(r.body)))
        return std::make_pair(QByteArray("SignatureDoesNotMatch"), mismatch);
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const QByteArray& name : names) {
        // The signer gets just the headers the client named, with the values that arrived; one
        // that was named but not received is refused.
        if (!r.hasHeader(name))
            return std::make_pair(QByteArray("SignatureDoesNotMatch"), mismatch);
        headers.append({name, r.header(name)});
    }

    QDateTime time =
        QDateTime::fromString(QString::fromLatin1(date), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // The quoted "Z" in the format is plain text and sets no zone, so the parsed time is local.
    // This keeps the clock reading and makes it UTC; a conversion would shift the hour on a
    // machine in another zone.
    time.setTimeZone(QTimeZone::utc());
    if (!time.isValid())
        return std::make_pair(QByteArray("SignatureDoesNotMatch"), mismatch);
    const sigv4::Signed expected = sigv4::sign({.method = r.method,
                                                .canonicalURI = r.path,
                                                .query = queryItems(r.query),
                                                .headers = headers,
                                                .payloadHash = payloadHash,
                                                .time = time,
                                                .region = QStringLiteral("auto"),
                                                .service = QStringLiteral("s3"),
                                                .accessKey = m_accessKey,
                                                .secret = m_secret});
    // The lists are compared as text, so the client's header names must also stand in the signer's
    // order.
    if (expected.signedHeaders != signedHeaders ||
        expected.signature != field(authorization, "Signature"))
        return std::make_pair(QByteArray("SignatureDoesNotMatch"), mismatch);
    return std::nullopt;
}

std::optional<ScriptedReply> FakeS3::answer(const RecordedRequest& r) {
    if (const auto problem = signatureProblem(r)) {
        ++m_refused;
        return s3Error(403, problem->first, problem->second);
    }
    // "/photos" gives "photos"; an object path such as "/photos/a.txt" keeps a slash and gets the
    // 501 below.
    const QString bucketName = QString::fromUtf8(QByteArray::fromPercentEncoding(r.path.mid(1)));
    const QList<QPair<QString, QString>> items = queryItems(r.query);
    if (r.method != "GET" || bucketName.contains(QLatin1Char('/')) ||
        item(items, QStringLiteral("list-type")) != QStringLiteral("2"))
        return s3Error(501, "NotImplemented", "Only ListObjectsV2 is implemented.");
    const auto bucket = m_buckets.find(bucketName);
    if (bucket == m_buckets.end())
        return s3Error(404, "NoSuchBucket", "The specified bucket does not exist.");

    S3Listing listing{bucketName, item(items, QStringLiteral("prefix")).value_or(QString()),
                      item(items, QStringLiteral("delimiter")),
                      item(items, QStringLiteral("continuation-token"))};
    if (listing.delimiter && listing.delimiter->isEmpty())
        listing.delimiter.reset();
    // Recorded before the override is looked at, so listings answered with a scripted error count
    // too.
    m_listings.append(listing);
    // An absent value gives 1000 and "5000" is cut to 1000; "0", or text that toInt() turns into
    // 0, is raised to 1.
    const int maxKeys = std::clamp(
        item(items, QStringLiteral("max-keys")).value_or(QStringLiteral("1000")).toInt(), 1, 1000);

    const bool overridden = m_override && (!m_overrideWhen || m_overrideWhen(listing));
    ScriptedReply reply =
        overridden ? *m_override : xml(200, this->listing(bucket->second, listing, maxKeys));
    // Replaces the hold flag an override brought along; its delay stays unless delayMs is
    // positive.
    reply.hold = holdIf && holdIf(listing);
    if (delayMs > 0)
        reply.delayMs = delayMs;
    return reply;
}

QByteArray FakeS3::listing(const Bucket& bucket, const S3Listing& listing, int maxKeys) const {
    const QByteArray prefix = listing.prefix.toUtf8();
    const QByteArray delimiter = listing.delimiter.value_or(QString()).toUtf8();
    // A continuation token is the first key of the next page, in base64.
    const QByteArray start =
        listing.continuation ? QByteArray::fromBase64(listing.continuation->toLatin1()) : prefix;

    QByteArray contents;
    QByteArray prefixes;
    // Keys of one folder are neighbours in the map, so remembering the last folder is enough to
    // list it once per page.
    QByteArray lastPrefix;
    std::optional<QByteArray> next;
    int entries = 0;
    // All keys under the prefix stand together in key order, from the prefix itself on.
    for (auto it = bucket.lower_bound(std::max(start, prefix)); it != bucket.end(); ++it) {
        const QByteArray& key = it->first;
        if (!key.startsWith(prefix))
            break;
        QByteArray common;
        if (!delimiter.isEmpty()) {
            // The search starts behind the prefix. With prefix "a/" and delimiter "/", key
            // "a/b/c.txt" matches at 3 and becomes folder "a/b/"; "a/x.txt" has no further
            // delimiter and is listed as an object.
            const qsizetype at = key.indexOf(delimiter, prefix.size());
            if (at >= 0)
                common = key.left(at + delimiter.size());
        }
        if (!common.isEmpty() && common == lastPrefix)
            continue; // rolled up into the folder already listed
        // Must follow the folder skip. With maxKeys 1, delimiter "/" and keys "a/1", "a/2" and
        // "b", the page lists "a/", passes over "a/2" and sets next to "b"; an earlier test would
        // start the next page at "a/2" and list the folder twice. When exactly maxKeys entries
        // exist, the loop ends with next unset.
        if (entries == maxKeys) {
            next = key;
            break;
        }
        ++entries;
        if (!common.isEmpty()) {
            lastPrefix = common;
            prefixes += "<CommonPrefixes><Prefix>" + escaped(common) + "</Prefix></CommonPrefixes>";
        } else {
            contents += "<Contents><Key>" + escaped(key) + "</Key><LastModified>" + lastModified() +
                        "</LastModified><ETag>\"0\"</ETag><Size>" +
                        QByteArray::number(it->second, 'f', 0) +
                        "</Size><StorageClass>STANDARD</StorageClass></Contents>";
        }
    }

    QByteArray body = R"(<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">)";
    // KeyCount covers objects and folders together, as both use up maxKeys.
    body += "<Name>" + escaped(listing.bucket.toUtf8()) + "</Name><Prefix>" + escaped(prefix) +
            "</Prefix><KeyCount>" + QByteArray::number(entries) + "</KeyCount><MaxKeys>" +
            QByteArray::number(maxKeys) + "</MaxKeys>";
    if (!delimiter.isEmpty())
        body += "<Delimiter>" + escaped(delimiter) + "</Delimiter>";
    body += QByteArray("<IsTruncated>") + (next ? "true" : "false") + "</IsTruncated>";
    if (listing.continuation)
        body += "<ContinuationToken>" + escaped(listing.continuation->toUtf8()) +
                "</ContinuationToken>";
    // Base64 carries the key's bytes whole and needs no XML escaping.
    if (next)
        body += "<NextContinuationToken>" + next->toBase64() + "</NextContinuationToken>";
    return body + contents + prefixes + "</ListBucketResult>";
}
