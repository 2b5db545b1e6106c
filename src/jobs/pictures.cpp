#include "jobs/pictures.h"

#include "data/errors.h"
#include "render/picture.h"

namespace pistra::jobs {

std::vector<OutputFormat> PictureFormats() {
  std::vector<OutputFormat> formats;
  const struct {
    const char* name;
    PictureFormat format;
  } kinds[] = {
      {"png", PictureFormat::Png}, {"svg", PictureFormat::Svg}, {"pdf", PictureFormat::Pdf}};
  for (const auto& k : kinds) {
    const PictureFormat format = k.format;
    formats.push_back(
        {k.name, k.name,
         [format](const itemlist& drawing, const Settings& settings, const PictureSize& size) {
           if (!PictureSizeAllowed(size.width, size.height)) {
             throw OutputError("", "picture size must be between 1 and 20000 pixels");
           }
           std::string bytes =
               RenderPicture(drawing, format, size.width, size.height, settings.showDimensions);
           if (bytes.empty()) throw OutputError("", "the picture could not be drawn");
           return bytes;
         }});
  }
  return formats;
}

std::vector<OutputFormat> AllFormats() {
  std::vector<OutputFormat> formats = CoreFormats();
  for (OutputFormat& f : PictureFormats())
    formats.push_back(std::move(f));
  return formats;
}

}  // namespace pistra::jobs
