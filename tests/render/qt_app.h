#pragma once
// One Qt application object for a whole test program (fonts, painters and widgets need it).
// Include in exactly one test file of the program, which defines PISTRA_QT_APP_TYPE.

#include <gtest/gtest.h>

#include <memory>

namespace pistra::test {

template <typename App>
class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "pistra-tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<App>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<App> app_;
};

template <typename App>
bool RegisterQtApp() {
  ::testing::AddGlobalTestEnvironment(new QtAppEnvironment<App>);
  return true;
}

}  // namespace pistra::test
