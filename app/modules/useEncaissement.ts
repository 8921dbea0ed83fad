// "Encaisser en Caisse" on a sale's sheet: a cash movement saved through the same write
// path as the form. Every press records another movement.
import type { Fiche } from '../donnees/types';
import { copieEnregistree } from '../donnees/cacheTables';
import { useCoquille } from '../coquille/contexte';
import { enregistrer, type ContexteEcriture } from './canal';
import { messageEncaissement, mouvementEncaissement } from './formulaire';

export function useEncaissement(
  ecriture: ContexteEcriture,
  peutEcrire: boolean,
  devise: string,
  informer: (message: string) => void,
): (vente: Fiche) => Promise<void> {
  const { donneesModifiees } = useCoquille();

  return async (vente: Fiche) => {
    if (!peutEcrire) {
      informer('Rôle Lecteur : encaissement refusé (accès en lecture seule).');
      return;
    }
    const e = mouvementEncaissement(vente);
    if (!e.ok) {
      informer(e.message);
      return;
    }
    const r = await enregistrer({ ...ecriture, table: 'mouvements_caisse' }, e.mouvement, null);
    if (!r.ok) {
      informer(r.message || 'Encaissement refusé.');
      return;
    }
    // The cash module then opens on a copy that already holds the movement.
    if (r.record) copieEnregistree('mouvements_caisse', r.record as Fiche);
    donneesModifiees();
    informer(r.message || messageEncaissement(e.montant, devise));
  };
}
