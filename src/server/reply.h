#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace korax::server {

// A request as the routes see it: the method, the path and the query decoded strictly.
struct Request {
    QByteArray method; // GET or HEAD
    QString path;
    // The path's segments after the first "/", each decoded on its own, so that a name with a
    // "/" in it (as %2F) stays one segment. Empty: split from path.
    QStringList segments;
    QHash<QString, QString> query;
    QByteArray ifNoneMatch;
    QByteArray client; // the address it came from, for each client's share of the work
};

// An answer, ready to be sent as often as it is asked for.
struct Reply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QByteArray etag;           // quoted, or empty
    bool inlineStyles = false; // the classic report brings its style sheet inline
    QByteArray attachmentName; // sent as a download under this name
    QByteArray allow;          // for 405
    int retryAfter = 0;        // seconds, for 503: when to ask again
    bool eventStream = false;  // /api/events: the HTTP layer streams the states
    // A JSON list answer: where the list's items begin (each but the first at its comma), so
    // that a part of the list is answered from the whole one.
    QVector<qsizetype> itemStarts;
};

} // namespace korax::server
