#include "app/GenderIcon.h"

#include "app/AppResources.h"

namespace App {

const QPixmap *genderIcon(Xmpp::User::Gender gender) {
    switch (gender) {
    case Xmpp::User::Male: return sexManIcon();
    case Xmpp::User::Female: return sexWomanIcon();
    case Xmpp::User::Unknown: break;
    }
    return nullptr;
}

} // namespace App
