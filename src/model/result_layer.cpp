// The store of model results between a runner and the model program.
#include "model/result_layer.hpp"

namespace voxa {

ResultLayer::Opening ResultLayer::open(const std::string& input, bool needed,
                                       const std::function<std::string()>& folder, int err_fd,
                                       std::string* err_text) {
  Opening opening;
  if (!store_) return opening;
  if (const std::optional<int> stored = store_->take(input, folder(), err_fd, err_text)) {
    opening.way = Opening::Way::stored;
    opening.status = *stored;
    return opening;
  }
  if (replaying_) {
    if (!needed) {
      opening.way = Opening::Way::held;
      return opening;
    }
    replaying_ = false;  // from here the fit goes where no run went before
  }
  opening.program = store_->program_now();
  return opening;
}

void ResultLayer::close(const std::string& input, const Opening& opening,
                        const ResultSource& result) {
  if (store_ && opening.way == Opening::Way::run) store_->add(input, result, opening.program);
}

}  // namespace voxa
