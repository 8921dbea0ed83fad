// Applying the user's choice on a package conflict: the chosen side, one version above
// both, written as it is with its journal entry in one transaction.
import { nouvelUuid } from '../commun/aleatoire';
import { maintenantIso } from '../commun/temps';
import { requete, transaction } from '../donnees/base';
import { copieEnregistree } from '../donnees/cacheTables';
import type { ChoixConflit, EntreeConflit } from '../donnees/conflits';
import { ajouterJournalDans } from '../donnees/journal';
import type { Fiche } from '../donnees/types';
import { ficheResolue } from './conflits';

export async function resoudreConflitPaquet(
  e: EntreeConflit,
  choix: ChoixConflit,
  utilisateur: string,
): Promise<Fiche> {
  const fiche = ficheResolue(e, choix, nouvelUuid(), maintenantIso());
  await transaction([e.table, 'journal'], 'readwrite', async (tx) => {
    await requete(tx.objectStore(e.table).put(fiche));
    await ajouterJournalDans(
      tx,
      utilisateur,
      choix === 'local' ? 'CONFLIT_RESOLU_LOCAL' : 'CONFLIT_RESOLU_DISTANT',
      `${e.table}:${e.id}`,
      `version=${fiche.version_enregistrement}`,
    );
  });
  copieEnregistree(e.table, fiche);
  return fiche;
}
