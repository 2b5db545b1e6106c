#pragma once
// The working objects of one drawing session, owned by the main window or by one CLI job.
// Nothing of this lives in a global: every builder gets the context (or the parts of it it
// needs) passed in.

#include <filesystem>
#include <memory>

#include "cylinder/tcyl.h"
#include "data/catalog.h"
#include "data/cylinfo.h"
#include "data/datafolder.h"
#include "data/notify.h"
#include "data/rlod.h"
#include "drawing/itemlist.h"
#include "trim/trmlist.h"

namespace pistra {

class rout;
class tacc;

struct Context {
  // Follows the data folder on disk: a file changed there is seen by the next lookup.
  explicit Context(std::filesystem::path dataFolder);
  // Builds from one loaded catalogue, which any number of contexts may share across threads.
  explicit Context(std::shared_ptr<const Catalog> catalog);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  DataFolder data;  // where every data file is opened
  itemlist ItemList;
  rlod CylInfo;
  trmlist TrimList;
  tcyl request;
  std::unique_ptr<rout> CylRout;         // made by CreateCylRout (reads optcdes.dat)
  std::unique_ptr<tacc> Accessory;       // replaced by every SelectAccessory
  CylinderListener* listener = nullptr;  // told about every full cylinder load

  // Where messages of the build go (also wired into TrimList).
  void SetNotifier(Notifier* n) {
    notifier = n;
    TrimList.notifier = n;
  }
  Notifier* notifier = nullptr;
};

}  // namespace pistra
