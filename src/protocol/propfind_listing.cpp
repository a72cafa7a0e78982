#include "protocol/propfind_listing.h"

namespace zorvane {

PropfindListing::PropfindListing(const ne_uri& base) : parser_(ne_xml_create()) {
    ne_uri_copy(&base_, &base);
    multiStatus_ = ne_207_create(parser_, &base_, this);
    ne_207_set_response_handlers(multiStatus_, StartResponse, EndResponse);
    ne_207_set_propstat_handlers(multiStatus_, StartPropstat, nullptr);
}

PropfindListing::~PropfindListing() {
    ne_207_destroy(multiStatus_);
    ne_xml_destroy(parser_);
    ne_uri_free(&base_);
}

int PropfindListing::feed(const char* data, std::size_t size) {
    return ne_xml_parse(parser_, data, size);
}

bool PropfindListing::failed() const {
    return ne_xml_failed(parser_) != 0;
}

std::string PropfindListing::error() const {
    return ne_xml_get_error(parser_);
}

void* PropfindListing::StartResponse(void* self, const ne_uri* uri) {
    auto& listing = *static_cast<PropfindListing*>(self);
    listing.current_ = uri->path ? uri->path : "";
    listing.reported_ = false;
    return self;
}

// A response with no property set lists nothing: it is a status about that href alone.
void PropfindListing::EndResponse(void* self, void*, const ne_status*, const char*) {
    auto& listing = *static_cast<PropfindListing*>(self);
    if (listing.reported_) listing.hrefs_.push_back(std::move(listing.current_));
    listing.current_.clear();
    listing.reported_ = false;
}

void* PropfindListing::StartPropstat(void* self, void*) {
    static_cast<PropfindListing*>(self)->reported_ = true;
    return self;
}

}  // namespace zorvane
