// The league's standings as a bulletin, in the forms the high scores take.
#pragma once

#include <string>

#include "admin/bulletin.h"
#include "league/config.h"
#include "league/state.h"

namespace admin {

std::string RenderLeagueBulletin(const league::Config& c, const league::State& s, BulletinFormat format);

}  // namespace admin
