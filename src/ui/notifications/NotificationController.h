#pragma once
// The short notifications on the system layer. They arrive with the UI shell.

#include "platform/core/Object.h"

namespace korvane {

class NotificationController : public kelmora::Object {
  KEL_CLASS(NotificationController, "korvane.ui.notifications.NotificationController", kelmora::Object)
};

}  // namespace korvane
