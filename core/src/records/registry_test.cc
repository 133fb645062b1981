/*
 * Checks TypeRegistry's order of use. Lookups fail before sealing, and registration rejects
 * repeated feature ids and types. After sealing, registration fails while lookups work.
 */
#include "folian/records/registry.h"

#include <gtest/gtest.h>

namespace folian::records {
namespace {

RegisteredType typeOf(const char* type, const char* section, int rank) {
  RegisteredType t;
  t.type = type;
  t.section = section;
  t.searchRank = rank;
  return t;
}

TEST(TypeRegistry, RegistersOnceAndSealsBeforeLookups) {
  TypeRegistry r;
  auto early = r.lookup("topic");
  ASSERT_FALSE(early.ok());
  EXPECT_EQ(early.error().message, "registry: lookup before sealRegistry()");

  EXPECT_FALSE(r.registerFeature({"wiki", {"kernel"}, {typeOf("topic", "wiki", 20)}}));
  auto again = r.registerFeature({"wiki", {}, {}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->message, "registry: feature \"wiki\" defined twice");
  // "topic" already belongs to "wiki", so the whole "people" feature is refused, including its new
  // "person" type.
  auto typeTwice = r.registerFeature({"people", {}, {typeOf("person", "people", 30), typeOf("topic", "x", 1)}});
  ASSERT_TRUE(typeTwice);
  EXPECT_EQ(typeTwice->message, "registry: type \"topic\" registered twice (people)");
  // A type repeated inside one feature is caught as well, before either copy is stored.
  auto withinOne = r.registerFeature({"places", {}, {typeOf("place", "places", 5), typeOf("place", "places", 5)}});
  ASSERT_TRUE(withinOne);
  EXPECT_EQ(withinOne->message, "registry: type \"place\" registered twice (places)");
  EXPECT_FALSE(r.registerFeature({"people", {}, {typeOf("person", "people", 30)}}));  // the refused one left nothing

  r.seal();
  auto late = r.registerFeature({"inbox", {}, {}});
  ASSERT_TRUE(late);
  EXPECT_EQ(late->message, "registry: sealed, \"inbox\" comes too late");
  auto topic = r.lookup("topic");
  ASSERT_TRUE(topic.ok());
  ASSERT_NE(*topic, nullptr);
  EXPECT_EQ((*topic)->searchRank, 20);
  // "invoice" was never registered, so lookup succeeds but holds a null pointer rather than an
  // error.
  auto invoice = r.lookup("invoice");
  ASSERT_TRUE(invoice.ok());
  EXPECT_EQ(*invoice, nullptr);
}

}  // namespace
}  // namespace folian::records
