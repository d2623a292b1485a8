#pragma once

// Lists the contents of one R2 bucket through the account's S3-compatible endpoint: one signed
// ListObjectsV2 request per call, one page back. Nothing is ever read, written or deleted.

#include "access/Http.h"
#include "access/S3Xml.h"

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

struct S3Client {
    QString accountID; // the Cloudflare account id; the first label of the endpoint host
    QString accessKey; // the access key id (the API token's id)
    QString secret;    // the secret access key; kept in memory only, never shown
    // Scheme and host[:port] of the S3 endpoint. Absent: the account's own R2 endpoint,
    // "https://" + accountID + ".r2.cloudflarestorage.com". Tests pass a local server here.
    std::optional<QString> endpoint;
    // How long a listing may take on the wire before it fails with a time-out.
    std::chrono::milliseconds timeout = std::chrono::seconds(30);

    // One page of the bucket's listing under `prefix` ("" at the root). `delimiter` groups keys
    // into folders ("/"); `continuation` is the previous page's `next`. Throws S3Error for an
    // HTTP failure or a reply that is not a whole listing (with its status), or an address that
    // cannot be formed (status 0; nothing is sent then), and passes the network layer's
    // TransportError and RequestError through.
    QCoro::Task<S3Page> list(QString bucket, QString prefix,
                             std::optional<QString> delimiter = std::nullopt,
                             std::optional<QString> continuation = std::nullopt) const;

    // The signed request `list` sends when the clock reads `now`: address, headers, time-out.
    // Nothing is sent. Throws S3Error (status 0) when the address cannot be formed.
    http::Request listRequest(QString bucket, QString prefix, std::optional<QString> delimiter,
                              std::optional<QString> continuation, QDateTime now) const;
};
