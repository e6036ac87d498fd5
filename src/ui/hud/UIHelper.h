#pragma once
// Shared building blocks of many screens (blurred backgrounds, slide switches, statistic rows,
// item cards). A singleton without state of its own; the blocks arrive with the UI shell.

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

namespace korvane {

class UIHelper : public kelmora::Object, public kelmora::Singleton<UIHelper> {
  KEL_CLASS(UIHelper, "korvane.ui.hud.UIHelper", kelmora::Object)
};

}  // namespace korvane
