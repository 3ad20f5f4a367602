#pragma once
// Every way a model's import or download can end without a model, each as
// its outcome, with "detail" as the English detail.

#include <vector>

#include "model/model_fetch.h"

std::vector<FetchOutcome> everyModelFailure();
