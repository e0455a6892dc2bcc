#pragma once

#include <QString>

namespace korax::publish::test {

enum class LinkTo : bool { File, Folder };

// What planting a link gave.
struct Planted {
    bool made = false; // a link stands at the name
    bool seen = false; // and the platform's own calls show it as one
};

// Makes `link` a link to `target`, as someone who may write in a shared folder would: a
// symbolic link, on Windows a junction for a folder where symbolic links take a privilege.
Planted plantLink(const QString& target, const QString& link, LinkTo kind);

} // namespace korax::publish::test
