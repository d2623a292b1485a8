#include "access/S3Client.h"

#include "access/Errors.h"
#include "access/Http.h"
#include "access/SigV4.h"

#include <QUrl>

namespace {

// Where the signed request goes: the origin to put before the path, and the Host header value
// the network layer will send for it (which is what gets signed).
struct Target {
    QByteArray origin; // scheme://host[:port]
    QByteArray host;   // host[:port]
};

// The account id becomes part of a host name, so only a plain label is accepted: a dot, a slash
// or an "@" could send the signed request to somebody else's server.
bool plainLabel(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                        (c >= u'0' && c <= u'9') || c == u'-';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<Target> targetOf(const S3Client& client) {
    if (!plainLabel(client.accountID))
        return std::nullopt;
    const QString endpoint = client.endpoint.value_or(
        QStringLiteral("https://%1.r2.cloudflarestorage.com").arg(client.accountID));
    const QUrl url(endpoint, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != u"https" && scheme != u"http") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || !(url.path().isEmpty() || url.path() == u"/") ||
        url.hasQuery() || url.hasFragment())
        return std::nullopt;

    // QUrl has already lower-cased the host and turned a non-ASCII name into its ACE form, as
    // the network layer does when it writes the Host header. A default port is left out of the
    // address, so the Host header carries no port either.
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // Only an IPv6 literal holds a colon: it is written in brackets.
    if (url.host().contains(QLatin1Char(':')))
        host = '[' + host + ']';
    const int defaultPort = scheme == u"https" ? 443 : 80;
    const int port = url.port(defaultPort);
    if (port != defaultPort)
        host += ':' + QByteArray::number(port);
    return Target{scheme.toLatin1() + "://" + host, host};
}

QString unformableAddress() {
    return QStringLiteral("The R2 request address could not be formed for this account and "
                          "bucket, so nothing was sent.");
}

QString failureMessage(int status, const std::optional<QString>& serverMessage) {
    // A server message that is empty says nothing; the status says more.
    QString message = serverMessage && !serverMessage->trimmed().isEmpty()
                          ? *serverMessage
                          : QStringLiteral("HTTP %1").arg(status);
    if (status == 403)
        message.prepend(
            QStringLiteral("Access denied. The token needs Workers R2 Storage \u00B7 Read. "));
    return message;
}

// A reply below 400 that is no listing: the message of an S3 error document when it has one,
// else a plain account of what came.
QString notAListing(int status, const std::optional<QString>& serverMessage) {
    if (serverMessage && !serverMessage->trimmed().isEmpty())
        return *serverMessage;
    return QStringLiteral("R2 answered with something that is not a bucket listing (HTTP %1).")
        .arg(status);
}

// Runs on its own copy of the client, so the caller's value may go away while the request is
// on the wire.
QCoro::Task<S3Page> listObjects(S3Client client, QString bucket, QString prefix,
                                std::optional<QString> delimiter,
                                std::optional<QString> continuation) {
    http::Request request =
        client.listRequest(std::move(bucket), std::move(prefix), std::move(delimiter),
                           std::move(continuation), QDateTime::currentDateTimeUtc());
    const http::Reply reply = co_await http::fetch(std::move(request));

    S3XML reader;
    reader.parse(reply.body);
    if (reply.status >= 400)
        throw S3Error(failureMessage(reply.status, reader.errorMessage()), reply.status);
    // Anything but a whole listing (a proxy's HTML page, a body cut short, an error document)
    // would otherwise read as an empty or partial folder.
    if (!reader.isListing())
        throw S3Error(notAListing(reply.status, reader.errorMessage()), reply.status);
    co_return reader.page();
}

} // namespace

http::Request S3Client::listRequest(QString bucket, QString prefix,
                                    std::optional<QString> delimiter,
                                    std::optional<QString> continuation, QDateTime now) const {
    const std::optional<Target> target = targetOf(*this);
    if (!target || bucket.isEmpty())
        throw S3Error(unformableAddress());

    QList<QPair<QString, QString>> query{{QStringLiteral("list-type"), QStringLiteral("2")},
                                         {QStringLiteral("max-keys"), QStringLiteral("1000")}};
    if (delimiter)
        query.append({QStringLiteral("delimiter"), *delimiter});
    if (!prefix.isEmpty())
        query.append({QStringLiteral("prefix"), prefix});
    if (continuation)
        query.append({QStringLiteral("continuation-token"), *continuation});

    const QByteArray amzDate = sigv4::amzDate(now);
    const QByteArray payloadHash = sigv4::emptyPayloadHash();
    const QByteArray canonicalURI = '/' + sigv4::encode(bucket);
    const sigv4::Signed signature = sigv4::sign({
        .method = "GET",
        .canonicalURI = canonicalURI,
        .query = query,
        .headers = {{"host", target->host},
                    {"x-amz-content-sha256", payloadHash},
                    {"x-amz-date", amzDate}},
        .payloadHash = payloadHash,
        .time = now,
        .region = QStringLiteral("auto"),
        .service = QStringLiteral("s3"),
        .accessKey = accessKey,
        .secret = secret,
    });

    // The address carries the very bytes that were signed; StrictMode keeps QUrl from decoding
    // or re-encoding any of them.
    const QUrl url = QUrl::fromEncoded(
        target->origin + canonicalURI + '?' + signature.canonicalQuery, QUrl::StrictMode);
    if (!url.isValid())
        throw S3Error(unformableAddress());

    http::Request request;
    request.method = "GET";
    request.url = url;
    request.headers = {{"x-amz-date", amzDate},
                       {"x-amz-content-sha256", payloadHash},
                       {"Authorization", signature.authorization}};
    request.timeout = timeout;
    return request;
}

QCoro::Task<S3Page> S3Client::list(QString bucket, QString prefix, std::optional<QString> delimiter,
                                   std::optional<QString> continuation) const {
    return listObjects(*this, std::move(bucket), std::move(prefix), std::move(delimiter),
                       std::move(continuation));
}
