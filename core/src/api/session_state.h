// What one engine session keeps between requests.
#pragma once

namespace folian::api {

struct SessionState {};

}  // namespace folian::api
