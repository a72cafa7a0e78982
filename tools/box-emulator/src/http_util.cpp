/*
 * Collects a streamed request body into one string and answers with the whole content of a file,
 * read into memory first.
 */
#include "http_util.h"

#include <fstream>
#include <sstream>

namespace zorvane::emulator {

std::string ReadBody(const httplib::ContentReader& reader) {
    std::string body;
    reader([&](const char* data, std::size_t size) {
        body.append(data, size);
        // True asks the reader for the next chunk; false would abort the read.
        return true;
    });
    return body;
}

void SendFile(httplib::Response& response, const std::string& path,
              const std::string& contentType) {
    std::ifstream in;
    if (!path.empty()) in.open(path, std::ios::binary);
    if (!in) {
        response.status = 404;
        return;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    response.status = 200;
    response.set_content(bytes.str(), contentType);
}

}  // namespace zorvane::emulator
