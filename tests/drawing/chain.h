#pragma once
// Small views of a drawing list for the drawing tests.

#include <gtest/gtest.h>

#include <vector>

#include "drawing/itemlist.h"

namespace pistra::test {

// The entities in chain order.
inline std::vector<const pdwgitem*> Items(const itemlist& list) {
  std::vector<const pdwgitem*> items;
  for (const pdwgitem& e : list)
    items.push_back(&e);
  return items;
}

// head, tail and the links agree: tail is the last entity and ends the chain.
inline void ExpectSoundChain(const itemlist& list) {
  if (list.head() == nullptr) {
    EXPECT_EQ(list.tail(), nullptr);
    return;
  }
  const pdwgitem* last = list.head();
  while (last->next != nullptr)
    last = last->next;
  EXPECT_EQ(last, list.tail());
}

}  // namespace pistra::test
