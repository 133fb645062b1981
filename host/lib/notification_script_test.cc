// The page hears of each system notification its window showed, with the
// texts carried as JSON so that quotes and line breaks cannot break the script.
#include <gtest/gtest.h>

#include "lib/bridge.h"

namespace folian::host {
namespace {

TEST(NotificationShownScript, CarriesTitleBodyAndTagAsJson) {
  EXPECT_EQ(notificationShownScript("Pay \"rent\"\n", "", "item:pay#r1"),
            "window.dispatchEvent(new CustomEvent('quarn-notification-shown', "
            "{detail: {\"title\":\"Pay \\\"rent\\\"\\n\",\"body\":\"\",\"tag\":\"item:pay#r1\"}}))");
}

}  // namespace
}  // namespace folian::host
