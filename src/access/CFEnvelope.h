#pragma once

// The reply types of the Cloudflare REST and GraphQL APIs that every call shares: the REST
// envelope with its error entries and paging block, and the GraphQL reply wrapper. They are only
// decoded, never written; members carry the JSON key names as they are (snake case kept).

#include "access/Json.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// A result type whose content is ignored: any present, non-null JSON value decodes as one.
struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
};

template <> struct json::Decoder<Empty> {
    // Only called for a present, non-null value; the value itself is not looked at.
    static Empty decode(const QJsonValue&) { return {}; }
};

// One entry of a REST reply's "errors".
struct CFError {
    std::optional<qint64> code;
    QString message;

    static CFError decode(const json::Object& o) {
        return {o.opt<qint64>("code"), o.req<QString>("message")};
    }
};

// The paging block "result_info" of a REST list reply: page numbers for most lists, a cursor
// to the next page for those that page by cursor (the R2 bucket list).
struct ResultInfo {
    std::optional<qint64> page;
    std::optional<qint64> per_page;
    std::optional<qint64> total_count;
    std::optional<qint64> total_pages;
    std::optional<QString> cursor;

    static ResultInfo decode(const json::Object& o) {
        return {o.opt<qint64>("page"), o.opt<qint64>("per_page"), o.opt<qint64>("total_count"),
                o.opt<qint64>("total_pages"), o.opt<QString>("cursor")};
    }
};

// The envelope of every REST reply.
template <class T> struct CFEnvelope {
    bool success = false;
    std::optional<std::vector<CFError>> errors;
    std::optional<T> result;
    std::optional<ResultInfo> result_info;

    static CFEnvelope decode(const json::Object& o) {
        return {o.req<bool>("success"), o.opt<std::vector<CFError>>("errors"), o.opt<T>("result"),
                o.opt<ResultInfo>("result_info")};
    }
};

// One entry of a GraphQL reply's "errors"; its other members (locations, path, extensions) are
// ignored.
struct GQLError {
    QString message;

    static GQLError decode(const json::Object& o) { return {o.req<QString>("message")}; }
};

// The wrapper of every GraphQL reply.
template <class T> struct Resp {
    std::optional<T> data;
    std::optional<std::vector<GQLError>> errors;

    static Resp decode(const json::Object& o) {
        return {o.opt<T>("data"), o.opt<std::vector<GQLError>>("errors")};
    }
};
