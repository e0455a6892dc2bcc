/*
 * Plants a symbolic link whatever kind is asked for, then has Qt confirm it.
 */
#include "plant_link.h"

#include <QFile>
#include <QFileInfo>

namespace korax::publish::test {

Planted plantLink(const QString& target, const QString& link, LinkTo) {
    const bool made = QFile::link(target, link);
    return {made, made && QFileInfo(link).isSymLink()};
}

} // namespace korax::publish::test
