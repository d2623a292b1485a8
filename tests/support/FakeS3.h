#pragma once

// A small R2 (S3) endpoint for the tests, on a FakeServer of its own: buckets of objects held in
// memory and ListObjectsV2 answered from them (path style; prefix, delimiter, max-keys and
// continuation tokens as S3 has them). Every request's SigV4 signature is computed again from
// what arrived, with the project's signer and the credentials the fake was made with; a request
// signed any other way is refused with 403 SignatureDoesNotMatch, as R2 refuses it.

#include "support/FakeServer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <optional>

// One listing request the fake accepted.
struct S3Listing {
    QString bucket;
    QString prefix;
    std::optional<QString> delimiter;
    std::optional<QString> continuation;
};

class FakeS3 {
public:
    FakeS3(QString accessKey, QString secret);

    // "http://127.0.0.1:<port>": the R2 endpoint to give the client.
    QString origin() const { return m_http.origin(); }
    // The HTTP side: every request as it arrived, held replies.
    FakeServer& http() { return m_http; }

    // The credentials requests must be signed with from now on.
    void setCredentials(QString accessKey, QString secret) {
        m_accessKey = std::move(accessKey);
        m_secret = std::move(secret);
    }

    void addBucket(const QString& bucket);
    void put(const QString& bucket, const QString& key, double size = 0);
    // `count` objects named `keyPrefix` followed by a six-digit number from 0, each `size` bytes.
    void putMany(const QString& bucket, const QString& keyPrefix, int count, double size);

    // Every later well-signed listing is answered with this S3 error, until cleared.
    void fail(int status, const QByteArray& code, const QByteArray& message);
    // Every later well-signed listing for which `when` says true (every one without it) is
    // answered with this reply as it stands, until cleared.
    void answerWith(ScriptedReply reply, std::function<bool(const S3Listing&)> when = {});
    void clearFailure() {
        m_override.reset();
        m_overrideWhen = {};
    }

    // Listings for which this says true are answered only when release() is called.
    std::function<bool(const S3Listing&)> holdIf;
    // How long every listing waits before it is answered.
    int delayMs = 0;
    int release() { return m_http.release(); }

    // The listings accepted (well signed, for a known bucket), in arrival order.
    const QList<S3Listing>& listings() const { return m_listings; }
    int countListings(const std::function<bool(const S3Listing&)>& match) const;
    // Requests refused for their signature or credentials.
    int refused() const { return m_refused; }

    static QByteArray lastModified() { return "2024-05-06T07:08:09.123Z"; }

private:
    using Bucket = std::map<QByteArray, double>; // UTF-8 key to size, in S3's key order

    std::optional<ScriptedReply> answer(const RecordedRequest& request);
    // The error code and message when the request is not signed with our credentials.
    std::optional<std::pair<QByteArray, QByteArray>>
    signatureProblem(const RecordedRequest& request) const;
    QByteArray listing(const Bucket& bucket, const S3Listing& listing, int maxKeys) const;

    FakeServer m_http;
    QString m_accessKey;
    QString m_secret;
    std::map<QString, Bucket> m_buckets;
    std::optional<ScriptedReply> m_override;
    std::function<bool(const S3Listing&)> m_overrideWhen;
    QList<S3Listing> m_listings;
    int m_refused = 0;
};
