// The heavy steps of a backup run in a worker so the page never freezes; where no
// worker can start they run here.
import { executerIci, type Resultat, type Travail } from './travailIci';

export type { Resultat, Travail } from './travailIci';

class TravailleurIndisponible extends Error {}

function dansTravailleur(t: Travail): Promise<Resultat> {
  return new Promise((ok, ko) => {
    let w: Worker;
    try {
      w = new Worker(new URL('./travail.worker.ts', import.meta.url), { type: 'module', name: 'vestra-sauvegarde' });
    } catch (e) {
      ko(new TravailleurIndisponible(String(e)));
      return;
    }
    w.onmessage = (e: MessageEvent<Resultat>) => {
      w.terminate();
      ok(e.data);
    };
    // A worker that cannot even load (blocked script, old engine): the work is done here.
    w.onerror = (e) => {
      e.preventDefault?.();
      w.terminate();
      ko(new TravailleurIndisponible(e.message || 'worker'));
    };
    w.postMessage(t);
  });
}

export async function executer(t: Travail): Promise<Resultat> {
  if (typeof Worker !== 'undefined') {
    try {
      return await dansTravailleur(t);
    } catch (e) {
      if (!(e instanceof TravailleurIndisponible)) throw e;
    }
  }
  return executerIci(t);
}
