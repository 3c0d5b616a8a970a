#pragma once
// zeph-publish: builds a remote resource root (and optionally the packaged copy) from a content
// folder. The output depends only on the input files, the key and the "Published" time: the same
// input gives the same bytes. The remote root is the only thing a device trusts after checking the
// signed version record, so bad input is refused before anything is written.

#include <string>

#include "tools/publish/publish_options.h"
#include "tools/publish/publish_report.h"

namespace tools {

bool Publish(const PublishOptions& options, PublishReport& report, std::string& error);

}  // namespace tools
