// Settings of the principal device: the business identity and document visuals, the
// remembered orientations, the form display, the encrypted backup and the samples.
import { useCallback, useState, type ReactNode } from 'react';
import { Bouton } from '../../commun/ui/Bouton';
import { useCoquille } from '../../coquille/contexte';
import { enregistrerIdentite, type Structure } from '../../donnees/identite';
import { DialogueSauvegarde, type ModeSauvegarde } from '../../sauvegarde/DialogueSauvegarde';
import { MSG_IDENTITE_ENREGISTREE, RUBRIQUES, type Rubrique } from './parametres';
import { SectionAffichage } from './SectionAffichage';
import { SectionIdentite } from './SectionIdentite';
import { SectionOrientation } from './SectionOrientation';
import { SectionVisuels } from './SectionVisuels';
import './parametres.css';

const TITRES: Record<Rubrique, string> = {
  identite: 'Identité de votre entreprise et documents A4',
  visuels: 'Logo, signature et cachet client sur vos documents A4 (UNI-17)',
  orientation: 'Orientation par défaut des impressions et exports PDF',
  affichage: 'Affichage des formulaires, sauvegardes chiffrées et mises à jour',
};

export function EcranParametres() {
  const c = useCoquille();
  const { definirIdentite, utilisateur, donneesModifiees } = c;
  // null: every section, one below the other.
  const [rubrique, setRubrique] = useState<Rubrique | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [sauvegarde, setSauvegarde] = useState<{ mode: ModeSauvegarde; fichier: File | null } | null>(null);

  const enregistrer = useCallback(
    async (identite: Structure, texte: string = MSG_IDENTITE_ENREGISTREE): Promise<boolean> => {
      try {
        definirIdentite(await enregistrerIdentite(identite, utilisateur));
        setMessage(texte);
        // Team devices get the new identity with the next snapshot.
        donneesModifiees();
        return true;
      } catch (e) {
        setMessage(`Enregistrement de l'identité impossible : ${e instanceof Error ? e.message : String(e)}`);
        return false;
      }
    },
    [definirIdentite, utilisateur, donneesModifiees],
  );
  const fermerSauvegarde = useCallback((texte?: string) => {
    setSauvegarde(null);
    if (texte) setMessage(texte);
  }, []);

  const section = (id: Rubrique, contenu: ReactNode) =>
    rubrique === null || rubrique === id ? (
      <section className="v-carte p-section" id={`parametres-${id}`} aria-labelledby={`parametres-${id}-titre`}>
        <h2 id={`parametres-${id}-titre`}>{TITRES[id]}</h2>
        {contenu}
      </section>
    ) : null;

  return (
    <div className="p-ecran">
      <div className="p-onglets" role="tablist" aria-label="Rubriques des paramètres">
        {RUBRIQUES.map((r) => (
          <button
            key={r.id}
            type="button"
            role="tab"
            aria-selected={rubrique === r.id}
            aria-controls={`parametres-${r.id}`}
            className="p-onglet"
            onClick={() => setRubrique((actuelle) => (actuelle === r.id ? null : r.id))}
          >
            {r.libelle}
          </button>
        ))}
        {rubrique !== null && (
          <Bouton variante="discret" onClick={() => setRubrique(null)}>
            Tout afficher
          </Bouton>
        )}
      </div>
      {message !== null && (
        <div className="v-message v-message--info p-message" role="status" aria-live="polite">
          <span>{message}</span>
          <Bouton variante="discret" etiquette="Fermer le message" onClick={() => setMessage(null)}>
            Fermer
          </Bouton>
        </div>
      )}
      {section('identite', <SectionIdentite enregistrer={enregistrer} />)}
      {section('visuels', <SectionVisuels enregistrer={enregistrer} informer={setMessage} />)}
      {section('orientation', <SectionOrientation informer={setMessage} />)}
      {section(
        'affichage',
        <SectionAffichage
          informer={setMessage}
          ouvrirSauvegarde={(mode, fichier) => setSauvegarde({ mode, fichier })}
        />,
      )}
      {sauvegarde && (
        <DialogueSauvegarde mode={sauvegarde.mode} fichier={sauvegarde.fichier} fermer={fermerSauvegarde} />
      )}
    </div>
  );
}
