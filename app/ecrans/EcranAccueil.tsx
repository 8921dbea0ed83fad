// Dashboard: who and where, sample loading on an empty installation, key figures and
// one-touch access to the five modules.
import { useState } from 'react';
import produit from '../../produit.json';
import { Bouton } from '../commun/ui/Bouton';
import { Icone } from '../commun/ui/Icone';
import { TitreAjuste } from '../commun/ui/TitreAjuste';
import { MODULES } from '../donnees/catalogue';
import { genererExemples } from '../donnees/fiches';
import { libelleRole } from '../comptes/roles';
import { useCoquille } from '../coquille/contexte';
import { useSessionEquipe } from '../secondaire/session';
import { paysParCode } from '../donnees/identite';
import { lireReglagesSauvegarde, resumeSauvegarde } from '../sauvegarde/reglages';
import { ouvrirRapportSynthese, rapportDisponible } from './raccordements';
import { fermerCarteMaj } from './versions';

interface Props {
  versionAccueil: string | null;
  fermerVersionAccueil: () => void;
}

export function EcranAccueil({ versionAccueil, fermerVersionAccueil }: Props) {
  const c = useCoquille();
  const connecte = useSessionEquipe((e) => e.connecte);
  const [chargement, setChargement] = useState(false);
  const [message, setMessage] = useState('');
  const { identite, compte, comptages, telephone } = c;
  const pays = paysParCode(identite.paysCode).nom;
  const nomComplet = compte?.nom_complet || compte?.identifiant || '';
  const role = libelleRole(compte?.role);
  const total = MODULES.reduce((s, m) => s + (comptages[m.id] ?? 0), 0);
  const exemplesPossibles = total === 0 && !c.modeSecondaire && c.capacites.peutEcrire;
  // Read at each drawing: a backup written meanwhile shows at the next visit.
  const sauvegarde = c.modeSecondaire ? null : resumeSauvegarde(lireReglagesSauvegarde(), Date.now(), total > 0);

  const fermerCarte = () => {
    fermerCarteMaj(produit.version);
    fermerVersionAccueil();
  };

  const chargerExemples = async () => {
    setChargement(true);
    try {
      await genererExemples(c.utilisateur);
      await c.recompter();
    } catch (e) {
      setMessage(`Chargement des exemples impossible : ${e instanceof Error ? e.message : String(e)}`);
    } finally {
      setChargement(false);
    }
  };

  const rapport = async () => {
    setMessage('');
    try {
      if (!(await ouvrirRapportSynthese(c)))
        setMessage("Le rapport de synthèse n'est pas encore disponible dans cette version.");
    } catch (e) {
      setMessage(`Rapport impossible : ${e instanceof Error ? e.message : String(e)}`);
    }
  };

  return (
    <div className="v-accueil">
      {c.conflits.length > 0 && c.conflitsReportes && (
        <section className="v-carte v-carte--conflits" aria-label="Conflits à arbitrer">
          <p>
            <strong>{c.conflits.length} conflit(s) de synchronisation à arbitrer</strong>
          </p>
          <p className="v-doux">Mis de côté avec « Reporter » : rien n'est écrit tant que vous n'avez pas choisi.</p>
          <div className="v-rangee">
            <Bouton variante="primaire" onClick={c.rouvrirConflits}>
              Arbitrer les conflits
            </Bouton>
          </div>
        </section>
      )}
      {versionAccueil && (
        <section className="v-carte v-carte--maj" aria-label="Nouvelle version installée">
          <p>
            <strong>Version {versionAccueil} installée</strong>
          </p>
          <p className="v-doux">
            Vos données locales sont intactes et l'application continue de fonctionner hors ligne, comme avant.
          </p>
          <div className="v-rangee">
            <Bouton
              variante="primaire"
              icone="rafraichir"
              onClick={() => {
                fermerCarte();
                c.ouvrirEcran('mises_a_jour');
              }}
            >
              Lire le journal des mises à jour
            </Bouton>
            <Bouton onClick={fermerCarte}>Fermer</Bouton>
          </div>
        </section>
      )}

      <section className="v-accueil__titre">
        <h2>Tableau de bord — {identite.nomOrganisme}</h2>
        {telephone ? (
          <div className="v-puces">
            <span className="v-puce">
              {pays} · {identite.devise}
            </span>
            <span className="v-puce">
              {nomComplet} ({role})
            </span>
          </div>
        ) : (
          <p className="v-doux">
            {pays} · {identite.devise} · Session : <strong>{nomComplet}</strong> ({role})
          </p>
        )}
      </section>

      <div className="v-rangee v-accueil__actions">
        {exemplesPossibles && (
          <Bouton variante="primaire" icone="exemples" disabled={chargement} onClick={chargerExemples}>
            Charger des exemples (5 modules)
          </Bouton>
        )}
        <Bouton
          icone="imprimer"
          onClick={rapport}
          title={rapportDisponible() ? undefined : 'Disponible avec les documents A4'}
        >
          Rapport PDF / Imprimer la synthèse
        </Bouton>
        <Bouton icone="aide" onClick={() => c.ouvrirEcran('aide')}>
          Guide interactif
        </Bouton>
      </div>
      {message && (
        <p className="v-message v-message--info" role="status">
          {message}
        </p>
      )}
      {sauvegarde &&
        (sauvegarde.alerte ? (
          <p className="v-message v-message--erreur" role="alert" data-testid="etat-sauvegarde">
            {sauvegarde.texte}
          </p>
        ) : (
          <p className="v-doux" data-testid="etat-sauvegarde">
            {sauvegarde.texte}
          </p>
        ))}

      <div className="v-chiffres">
        <section className="v-carte v-chiffre" aria-label="Total enregistrements">
          <span className="v-chiffre__libelle">Total enregistrements</span>
          {/* A figure shrinks its font rather than lose digits in a narrow card. */}
          <TitreAjuste
            as="strong"
            className="v-chiffre__valeur"
            data-testid="total"
            texte={String(total)}
            max={30}
            min={12}
          />
        </section>
        <section className="v-carte v-chiffre" aria-label="Modules intégrés">
          <span className="v-chiffre__libelle">Modules intégrés</span>
          <TitreAjuste as="strong" className="v-chiffre__valeur" texte={String(MODULES.length)} max={30} min={12} />
        </section>
        {c.modeSecondaire && (
          <section className="v-carte v-chiffre" aria-label="Mode collaborateur">
            <span className="v-chiffre__libelle">Mode collaborateur</span>
            <strong className="v-chiffre__valeur v-chiffre__valeur--texte">
              {connecte ? 'Wi-Fi synchronisé' : 'Hors ligne'}
            </strong>
          </section>
        )}
      </div>

      <section className="v-acces">
        <h3>Accès rapide aux cinq modules</h3>
        <div className="v-acces__grille">
          {MODULES.map((m) => (
            <button key={m.id} type="button" className="v-acces__bouton" onClick={() => c.ouvrirModule(m.id)}>
              <Icone nom={m.icone} taille={24} />
              <span className="v-acces__nom">{telephone ? m.nomCourt : m.nom}</span>
              <span className="v-badge" aria-label={`${comptages[m.id] ?? 0} enregistrement(s)`}>
                {comptages[m.id] ?? 0}
              </span>
            </button>
          ))}
        </div>
      </section>
    </div>
  );
}
