// Where the module screens write. On the principal device (and in training mode) the
// local store; on a secondary device the write channel to the principal, which the
// secondary-device session registers here once it is connected.
import type { EntreeConflit } from '../donnees/conflits';
import { MSG_DISQUE_PLEIN, estDisquePlein } from '../donnees/disque';
import { ConflitVersion, enregistrerFiche, supprimerFiches } from '../donnees/fiches';
import type { Fiche, Valeurs } from '../donnees/types';
import {
  lireReponseEnregistrement,
  requeteEnregistrement,
  type ReponseEcriture,
  type RequeteEcriture,
  type ResultatEcriture,
} from './formulaire';

export type EnvoyerModification = (requete: RequeteEcriture) => Promise<ReponseEcriture>;

let envoyerModification: EnvoyerModification | null = null;

/** Registered by the secondary-device session; null removes it. */
export function definirEnvoyerModification(f: EnvoyerModification | null): void {
  envoyerModification = f;
}

export interface ContexteEcriture {
  table: string;
  utilisateur: string;
  formation: boolean;
  secondaire: boolean;
}

const canalExterne = (c: ContexteEcriture) => (c.secondaire && !c.formation ? envoyerModification : null);

/** Saves one record; a store failure gives ok false without a message (nothing was applied). */
export async function enregistrer(
  c: ContexteEcriture,
  valeurs: Valeurs,
  baseVersion: number | null,
): Promise<ResultatEcriture> {
  const externe = canalExterne(c);
  if (externe) {
    const requete = requeteEnregistrement(c.table, valeurs, baseVersion);
    let reponse: ReponseEcriture | null;
    try {
      reponse = await externe(requete);
    } catch (e) {
      reponse = { ok: false, message: e instanceof Error ? e.message : undefined };
    }
    return lireReponseEnregistrement(reponse, requete.record ?? valeurs);
  }
  try {
    // An edit started from the version the form opened: a newer stored one (a
    // collaborator's change landed meanwhile) is a conflict, never overwritten.
    const depart = baseVersion === null ? undefined : { base: baseVersion };
    const record = await enregistrerFiche(c.table, valeurs, c.utilisateur, c.formation, undefined, depart);
    return { ok: true, record };
  } catch (e) {
    if (e instanceof ConflitVersion) return conflitLocal(c.table, valeurs, baseVersion ?? 1, e.stockee);
    // A full disk says what to do; the transaction left nothing and the form keeps what was typed.
    return estDisquePlein(e) ? { ok: false, message: MSG_DISQUE_PLEIN } : { ok: false };
  }
}

export const MSG_CONFLIT_LOCAL = 'Conflit détecté : choisissez la version dans la fenêtre de résolution.';

/** The form's record beside the stored one, for the same dialog a team device gets. */
function conflitLocal(table: string, valeurs: Valeurs, base: number, stockee: Fiche): ResultatEcriture {
  const local: Fiche = { ...stockee, ...valeurs, id: stockee.id, version_enregistrement: base };
  const conflit: EntreeConflit = { table, id: stockee.id, local, distant: stockee, source: 'wifi' };
  return { ok: false, conflit: true, message: MSG_CONFLIT_LOCAL, entreeConflit: conflit };
}

export interface ResultatSuppression {
  ok: boolean;
  message?: string;
  /** Identifiers actually deleted. */
  supprimes: string[];
}

/** Deletes records: one batch in the store, or one request per id through the external channel. */
export async function supprimer(c: ContexteEcriture, ids: readonly string[]): Promise<ResultatSuppression> {
  const externe = canalExterne(c);
  if (externe) {
    const faits: string[] = [];
    for (const id of ids) {
      let r: ReponseEcriture | null;
      try {
        r = await externe({ type: 'delete', table: c.table, id });
      } catch (e) {
        r = { ok: false, message: e instanceof Error ? e.message : undefined };
      }
      if (!r?.ok && !r?.horsLigne) {
        return { ok: false, message: r?.message || "Suppression refusée par l'appareil maître.", supprimes: faits };
      }
      faits.push(id);
    }
    return { ok: true, supprimes: faits };
  }
  try {
    await supprimerFiches(c.table, [...ids], c.utilisateur);
    return { ok: true, supprimes: [...ids] };
  } catch (e) {
    return estDisquePlein(e) ? { ok: false, message: MSG_DISQUE_PLEIN, supprimes: [] } : { ok: false, supprimes: [] };
  }
}
