#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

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
    bool eventStream = false;  // /api/events: the HTTP layer streams the states
};

} // namespace korax::server
