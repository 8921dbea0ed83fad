#pragma once
// What a device reads: the principal's identity (info) and the snapshot of its data,
// with an entity tag so that an unchanged pull costs a 304, and a gzip body whose
// shared part is compressed once per change (compression.h).
#include "http/requete.h"
#include "lan/etat.h"
#include "lan/reponse.h"

namespace vestra::lan {

Reponse info(EtatServeur& e);
Reponse snapshot(EtatServeur& e, const http::Requete& req);

}  // namespace vestra::lan
