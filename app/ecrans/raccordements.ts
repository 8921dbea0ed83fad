// Seams towards pieces built elsewhere in the page. Each one is found at build time
// when its file exists, so the shell builds and runs before those pieces arrive.
import type { ServicesCoquille } from '../coquille/contexte';
import { hotePresent, invoquer } from '../natif/pont';

type Chargeur<T> = () => Promise<T>;

function premier<T>(table: Record<string, Chargeur<unknown>>): Chargeur<T> | null {
  const cles = Object.keys(table).sort();
  return cles.length ? (table[cles[0]] as Chargeur<T>) : null;
}

// Synthesis report of the dashboard: builds the document and opens its preview.
const rapports = import.meta.glob('../documents/rapportSynthese.{ts,tsx}');
type ModuleRapport = { ouvrirRapportSynthese?: (coquille: ServicesCoquille) => Promise<void> | void };

export function rapportDisponible(): boolean {
  return premier(rapports) !== null;
}

export async function ouvrirRapportSynthese(coquille: ServicesCoquille): Promise<boolean> {
  const charger = premier<ModuleRapport>(rapports);
  if (!charger) return false;
  const m = await charger();
  if (typeof m.ouvrirRapportSynthese !== 'function') return false;
  await m.ouvrirRapportSynthese(coquille);
  return true;
}

// LAN team server state, asked of the native host once at start when there is one; the
// team work takes it up once a session opens.
export async function etatServeurWifi(): Promise<unknown> {
  if (!hotePresent()) return null;
  return invoquer('etat_serveur_wifi', {});
}
