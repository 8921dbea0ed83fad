// Where the journal's head is kept outside the store: in the host's state folder on the
// desktop (it survives a reset of the web view's data), in local storage in a browser.
import { estTete, gardeLocale, suivreTeteJournal, type GardeTete } from '../donnees/journal';
import { hotePresent, invoquer } from './pont';

export const gardeHote: GardeTete = {
  async lire() {
    const v = await invoquer('lire_tete_journal');
    return estTete(v) ? v : null;
  },
  async ecrire(t) {
    await invoquer('ecrire_tete_journal', { total: t.total, dernier: t.dernier });
  },
};

/** Starts keeping the head for this page, on the host when there is one. */
export function garderTeteJournal(): () => void {
  return suivreTeteJournal(hotePresent() ? gardeHote : gardeLocale);
}
