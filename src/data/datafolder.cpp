/*
 * Each constructor sets either source_ or catalog_, and Catalogue and File choose by testing
 * source_, while Resolve and Exists go by the folder path in both modes.
 */
#include "data/datafolder.h"

namespace pistra {

namespace fs = std::filesystem;

DataFolder::DataFolder(fs::path folder)
    : folder_(folder), source_(std::make_shared<CatalogSource>(std::move(folder))) {}

// folder_ is declared before source_, so the path is read before the pointer is moved from;
// swapping the members would dereference null.
DataFolder::DataFolder(std::shared_ptr<CatalogSource> source)
    : folder_(source->folder()), source_(std::move(source)) {}

DataFolder::DataFolder(std::shared_ptr<const Catalog> catalog)
    : folder_(catalog->folder()), catalog_(std::move(catalog)) {}

std::shared_ptr<const Catalog> DataFolder::Catalogue() const {
  return source_ ? source_->Current() : catalog_;
}

DataFileRef DataFolder::File(const std::string& name) const {
  if (source_) return DataFileRef::Held(source_->CurrentFile(name));
  if (const auto* file = catalog_->Find(name)) return DataFileRef::Lent(*file);
  // A file the catalogue does not carry is read as it is now.
  return DataFileRef::Held(CatalogFile::Read(folder_, name));
}

fs::path DataFolder::Resolve(const std::string& name) const {
  return ResolveDataFile(folder_, name);
}

bool DataFolder::Exists(const std::string& name) const {
  return !Resolve(name).empty();
}

}  // namespace pistra
