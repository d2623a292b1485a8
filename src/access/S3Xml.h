#pragma once

// The values of an R2 listing and the reader that takes them out of an S3 XML reply.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

// One listed object.
struct S3Object {
    QString key;                       // the full key within the bucket
    qint64 size = 0;                   // bytes, by the rule of access/Sizes.h
    std::optional<QDateTime> modified; // UTC; absent when the reply's value did not parse

    bool operator==(const S3Object&) const = default;
};

// One page of a listing.
struct S3Page {
    std::vector<S3Object> objects; // in reply order
    QStringList prefixes;          // the common prefixes (folders), in reply order
    bool truncated = false;        // more results follow
    std::optional<QString> next;   // the continuation token of the next page

    bool operator==(const S3Page&) const = default;
};

// Reads one S3 reply body: the page of a ListObjectsV2 result, or the message of an S3 error
// document. Element names are compared exactly as written (no namespace processing, so
// "s3:Key" is not "Key"); attributes are ignored. Made afresh for each reply.
class S3XML {
public:
    // Feeds the whole body through the streaming parser. A malformed or cut-short document stops
    // the parse quietly; what was read before the fault stays. S3 stores keys that XML 1.0
    // cannot carry (control characters, bytes that are not UTF-8); a UTF-8 body is read with
    // U+FFFD in place of each such character or byte, so that one odd key does not make a
    // whole listing unreadable. That repair never changes the document's structure.
    void parse(const QByteArray& body);
    // The body as the parser is given it: in a body that is UTF-8 (no other encoding declared),
    // every byte sequence that is not UTF-8, every character XML 1.0 does not allow and every
    // character reference to one (outside CDATA sections and comments, where a reference is
    // plain text) is replaced with U+FFFD. Any other body is returned as it came.
    static QByteArray lenient(const QByteArray& body);

    // The three parser events.
    void startElement(const QString& name);
    void characters(QStringView piece);
    void endElement(const QString& name);

    const S3Page& page() const { return m_page; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // True when the body was a whole, well-formed ListObjectsV2 result: a document read to its
    // end without a fault whose root element is "ListBucketResult".
    bool isListing() const { return m_wellFormed && m_root == u"ListBucketResult"; }

    // An internet date-time with fractional seconds required and "Z" or a numeric offset
    // ("2024-05-06T07:08:09.123Z"), as a UTC instant; anything else is absent.
    static std::optional<QDateTime> parseDate(QStringView text);

private:
    S3Page m_page;
    std::optional<QString> m_errorMessage;
    QString m_root;            // the name of the document's root element
    bool m_wellFormed = false; // parse() read the document to its end without a fault
    QStringList m_stack;
    QString m_text;
    QString m_key;
    qint64 m_size = 0;
    std::optional<QDateTime> m_modified;
};
