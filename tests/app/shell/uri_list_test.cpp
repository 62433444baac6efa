#include "app/shell/gtk_window_host.h"

#include <gtest/gtest.h>

namespace quillory::shell {
namespace {

TEST(UriListTest, LocalFileUrisBecomeDecodedPaths) {
  const std::string list =
      "# dragged from the file manager\r\n"
      "file:///home/me/My%20Photos\r\n"
      "FILE://localhost/tmp/caf%C3%A9.jpg\r\n"
      "\r\n"
      "file:///srv/a%2Fb.jpg\n";
  EXPECT_EQ(paths_from_uri_list(list),
            (std::vector<std::string>{"/home/me/My Photos", "/tmp/caf\xC3\xA9.jpg", "/srv/a/b.jpg"}));
}

TEST(UriListTest, OtherSchemesHostsAndBrokenEscapesAreLeftOut) {
  const std::string list =
      "https://example.com/x.jpg\n"
      "file://otherhost/share/x.jpg\n"
      "file:///tmp/bad%zz.jpg\n"
      "file:///tmp/cut%4\n"
      "file:///tmp/nul%00.jpg\n"
      "file:relative\n"
      "file:///tmp/kept.jpg";
  EXPECT_EQ(paths_from_uri_list(list), (std::vector<std::string>{"/tmp/kept.jpg"}));
}

}  // namespace
}  // namespace quillory::shell
