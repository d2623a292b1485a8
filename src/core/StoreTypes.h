#pragma once

// The store's own small value types: the bucket browser's state and its folder sizes. The purge
// and DNS-editor types are nested in AppStore. All of them live only in memory.

#include "access/S3Xml.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The measured size of one folder of a bucket.
struct FolderSize {
    qint64 bytes = 0; // the sum of the sizes of the objects counted (at most the largest qint64)
    qint64 count = 0; // the number of objects counted
    bool partial = false; // counting stopped at its page limit: both numbers are lower bounds

    bool operator==(const FolderSize&) const = default;
};

// What the bucket browser shows: one folder of one bucket, listed page by page.
struct BrowseState {
    QString bucket;
    QString prefix;                   // "" at the bucket's root, else a key prefix ending in "/"
    QStringList folders;              // the common prefixes listed so far, in listing order
    std::vector<S3Object> files;      // listed so far, without the folder's own marker object
    QHash<QString, FolderSize> sizes; // by folder prefix, as measurements finish
    bool loading = false;
    std::optional<QString> error;
    std::optional<QString> more; // the continuation token of the next page

    BrowseState() = default;
    // A fresh state of that bucket and folder.
    BrowseState(QString bucket, QString prefix = {})
        : bucket(std::move(bucket))
        , prefix(std::move(prefix)) {}

    bool operator==(const BrowseState&) const = default;
};
