// A write refused for lack of space: the browser's QuotaExceededError (also when it
// aborts a transaction) or the host's disk-full answer. The user is told what to do;
// the transaction left nothing half written.

export const MSG_DISQUE_PLEIN =
  "Espace de stockage plein : rien n'a été enregistré et votre saisie est conservée. " +
  'Libérez de la place sur le disque (fichiers inutiles, corbeille), puis réessayez ; ' +
  'faites aussi une sauvegarde sur une clé USB.';

// The host's disk-full answers begin so.
const PREFIXE_HOTE = 'Espace disque insuffisant';

function nomErreur(e: unknown): string {
  return e && typeof e === 'object' && 'name' in e ? String((e as { name: unknown }).name) : '';
}

export function estDisquePlein(e: unknown): boolean {
  if (nomErreur(e) === 'QuotaExceededError') return true;
  // An aborted transaction reports its cause as its error.
  const cause = e && typeof e === 'object' && 'cause' in e ? (e as { cause: unknown }).cause : undefined;
  if (cause !== undefined && nomErreur(cause) === 'QuotaExceededError') return true;
  const message = e instanceof Error ? e.message : typeof e === 'string' ? e : '';
  return message.startsWith(PREFIXE_HOTE);
}

/** The message to show for a failed write: the full-disk advice, or `autre`. */
export function messageEcritureImpossible(e: unknown, autre: string): string {
  return estDisquePlein(e) ? MSG_DISQUE_PLEIN : autre;
}
