#pragma once

// The sign beside a person's name that shows the gender: the man's or the woman's icon, and
// none at all for a gender the person never gave (a blank gender is not a woman's).
//
// User-interface thread only (the icons are the loaded media).

#include "session/peer/User.h"

#include <QPixmap>

namespace App {

// Null for an unknown gender.
const QPixmap *genderIcon(Xmpp::User::Gender gender);

} // namespace App
