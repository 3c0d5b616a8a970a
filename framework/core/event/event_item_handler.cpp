/*
 * Unregisters one action; clearing both fields makes a second Dispose do nothing.
 */
#include "framework/core/event/event_item_handler.h"

namespace framework {

void EventItemHandler::Dispose() {
  if (Owner && Callback) Owner->UnRegister(Callback);
  Owner.reset();
  Callback.reset();
}

}  // namespace framework
